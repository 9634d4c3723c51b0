import type { SceneManager } from './scene-manager';

// Calls the listener once per animation frame at most after the show changed (a gizmo drag
// changes it many times a frame), until the returned function is called.
export function onChangesPerFrame(sceneManager: SceneManager, listener: () => void): () => void {
  let frame: number | null = null;
  const unsubscribe = sceneManager.subscribeToChanges(() => {
    frame ??= requestAnimationFrame(() => {
      frame = null;
      listener();
    });
  });
  return () => {
    unsubscribe();
    if (frame !== null) cancelAnimationFrame(frame);
  };
}
