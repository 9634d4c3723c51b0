import { getContext } from 'svelte';
import { SCENE_MANAGER_CONTEXT, type SceneManagerRef } from '../core/context';
import type { SceneManager } from '../core';

// The open show's scene manager, or null outside the editor (and before it exists).
export function optionalSceneManager(): () => SceneManager | null {
  const ref = getContext<SceneManagerRef | undefined>(SCENE_MANAGER_CONTEXT);
  return () => ref?.get() ?? null;
}
