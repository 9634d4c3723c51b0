import type { Object3D } from 'three';
import { notifications } from '$lib/services/notifications.svelte';
import type { SceneManager } from '../core/scene-manager';
import { isEffectivelyHidden, isInLockedLayer } from '../scene-model';
import type { HitClass } from './chord-pick';
import { TrussPickModes } from './truss-pick-modes';

// The pick modes on the editor's scene manager, with the page's toasts.
export function createSceneTrussPicks(scene: SceneManager): TrussPickModes {
  const parentOf = scene.transform.getTrueParent;
  const classify = (object: Object3D): HitClass => {
    if (isEffectivelyHidden(object, parentOf)) return 'hidden';
    return isInLockedLayer(object, parentOf) ? 'locked' : 'pickable';
  };
  return new TrussPickModes({
    intersectionsAt: (clientX, clientY) => scene.events.intersectionsAt(clientX, clientY),
    classify,
    distributeOnTruss: (truss, offset) => scene.cloneManager.distributeOnTruss(truss, offset),
    distributeBetweenOnTruss: (truss, x1, x2, offset) => scene.cloneManager.distributeBetweenOnTruss(truss, x1, x2, offset),
    info: (message) => notifications.info(message),
    error: (message) => notifications.error(message),
    requestFrame: (callback) => requestAnimationFrame(callback),
    redraw: (mesh) => scene.drawingChanged([mesh]),
    aids: scene.editorAids
  });
}

// Listens in the capture phase on the editor's container; the returned function stops it.
export function listenForTrussPicks(container: HTMLElement, picks: TrussPickModes): () => void {
  container.addEventListener('click', picks.handleClick, true);
  container.addEventListener('pointermove', picks.handlePointerMove, true);
  return () => {
    container.removeEventListener('click', picks.handleClick, true);
    container.removeEventListener('pointermove', picks.handlePointerMove, true);
    picks.dispose();
  };
}
