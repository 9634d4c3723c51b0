import { untrack } from 'svelte';
import { onlyMoved, type ShowChange, type ShowChangeListener } from '../managers/show-change';

// What tells of the show's changes: the scene manager.
export interface ChangeSource {
  subscribeToChanges(listener: ShowChangeListener): () => void;
}

export interface ShowChangesOptions {
  // While false nothing is followed; following again counts once, as the show may have changed.
  follows?: boolean;
  // Changes that only moved objects are left out.
  skipMoves?: boolean;
  // Changes left out besides.
  skip?: (change: ShowChange) => boolean;
  // Many changes in one animation frame (a gizmo drag) are counted once, in that frame.
  perFrame?: boolean;
}

// The show's changes as state, the one way a component follows them: `current` counts the
// changes heard, so what is derived from it is read again after each. `options` is read in an
// effect, so the options may follow the component's own state.
export function useShowChanges(
  source: () => ChangeSource | null | undefined,
  options: () => ShowChangesOptions = () => ({})
): { readonly current: number } {
  let current = $state(0);
  $effect(() => {
    const changes = source();
    const { follows = true, ...filter } = options();
    if (!changes || !follows) return;
    untrack(() => (current += 1));
    return followChanges(changes, () => (current += 1), filter);
  });
  return {
    get current() {
      return current;
    }
  };
}

// Calls the listener after each change the filter lets through (at most once per animation
// frame with `perFrame`), until the returned function is called.
export function followChanges(source: ChangeSource, listener: () => void, options: Omit<ShowChangesOptions, 'follows'> = {}): () => void {
  const { skipMoves = false, skip, perFrame = false } = options;
  let frame: number | null = null;
  const unsubscribe = source.subscribeToChanges((change) => {
    if ((skipMoves && onlyMoved(change)) || skip?.(change)) return;
    if (!perFrame) listener();
    else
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
