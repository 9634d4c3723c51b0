import { onlyMoved, type ShowChange, type ShowChangeListener } from '../managers/show-change';

// What tells of the show's changes: the scene manager.
interface ChangeSource {
  subscribeToChanges(listener: ShowChangeListener): () => void;
}

export interface FrameChangeOptions {
  // What only moved objects is left out.
  skipMoves?: boolean;
  // Changes left out besides.
  skip?: (change: ShowChange) => boolean;
}

// Calls the listener once per animation frame at most after the show changed (a gizmo drag
// changes it many times a frame), until the returned function is called.
export function onChangesPerFrame(sceneManager: ChangeSource, listener: () => void, { skipMoves = false, skip }: FrameChangeOptions = {}): () => void {
  let frame: number | null = null;
  const unsubscribe = sceneManager.subscribeToChanges((change: ShowChange) => {
    if ((skipMoves && onlyMoved(change)) || skip?.(change)) return;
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
