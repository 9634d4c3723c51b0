import type { ShowChange, ShowChangeListener } from '../managers/show-change';

// What tells of the show's changes: the scene manager.
interface ChangeSource {
  subscribeToChanges(listener: ShowChangeListener): () => void;
}

// Calls the listener once per animation frame at most after the show changed (a gizmo drag
// changes it many times a frame), until the returned function is called. With skipMoves, what
// only moved objects is left out.
export function onChangesPerFrame(sceneManager: ChangeSource, listener: () => void, { skipMoves = false } = {}): () => void {
  let frame: number | null = null;
  const unsubscribe = sceneManager.subscribeToChanges((change: ShowChange) => {
    if (skipMoves && change === 'moved') return;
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
