import { afterEach, vi } from 'vitest';
import { SceneManager } from '../core/scene-manager';
import { installFakeDom } from '../testing/fake-dom';
import { notifications } from '$lib/services/notifications.svelte';

afterEach(() => vi.unstubAllGlobals());

// A scene manager without WebGL, and the toasts it shows.
export function tableScene() {
  const dom = installFakeDom();
  const manager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
  const toasts = () => notifications.toasts.map((toast) => `${toast.variant}: ${toast.message}`);
  for (const toast of [...notifications.toasts]) notifications.dismiss(toast.id);
  return { manager, toasts };
}
