import { getContext, setContext } from 'svelte';
import type { SceneManager } from './scene-manager';

export const SCENE_MANAGER_CONTEXT = 'sceneManager';
const KEY = SCENE_MANAGER_CONTEXT;

export interface SceneManagerRef {
  get(): SceneManager | null;
}

// Set once by the editor page; `get` answers the current scene manager, none before it
// exists and after the page is gone.
export function createSceneManagerContext(get: () => SceneManager | null): SceneManagerRef {
  return setContext(KEY, { get });
}

export function useSceneManager(): SceneManager {
  const sceneManager = getContext<SceneManagerRef | undefined>(KEY)?.get();
  if (!sceneManager) throw new Error('useSceneManager: no scene manager; call it inside the show editor');
  return sceneManager;
}

// The current scene manager, or null outside the show editor.
export function findSceneManager(): SceneManager | null {
  return optionalSceneManager()();
}

// Answers the scene manager current when it is called, or null outside the editor (and before
// it exists): for a component made before the show has loaded, which acts on the show made after it.
export function optionalSceneManager(): () => SceneManager | null {
  const ref = getContext<SceneManagerRef | undefined>(KEY);
  return () => ref?.get() ?? null;
}
