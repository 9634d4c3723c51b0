import type { SceneManager } from '../core/scene-manager';

// Counts the show's notified changes, so a block drawing the show's data draws it anew.
export function useSceneVersion(sceneManager: () => SceneManager | null): { readonly current: number } {
  let current = $state(0);
  $effect(() => sceneManager()?.subscribeToChanges(() => (current += 1)));
  return {
    get current() {
      return current;
    }
  };
}
