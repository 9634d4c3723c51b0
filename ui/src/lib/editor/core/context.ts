import { getContext, setContext } from 'svelte';
import type { SceneManager } from './scene-manager';

const KEY = 'sceneManager';

// Set once by the editor page; every editor component reads it.
export function createSceneManagerContext(sceneManager: SceneManager): SceneManager {
  return setContext(KEY, sceneManager);
}

export function useSceneManager(): SceneManager {
  const sceneManager = getContext<SceneManager | undefined>(KEY);
  if (!sceneManager) throw new Error('useSceneManager: no scene manager; call it inside the show editor');
  return sceneManager;
}
