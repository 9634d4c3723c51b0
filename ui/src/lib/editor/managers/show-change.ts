// What a change notification says changed: "moved" when the gizmo only moved, turned or
// scaled objects (a drag step), "edited" for anything else.
export type ShowChange = 'moved' | 'edited';

export type ShowChangeListener = (change: ShowChange) => void;

// A listener for the lists that moving objects leaves as they are.
export function ignoringMoves(listener: () => void): ShowChangeListener {
  return (change) => {
    if (change !== 'moved') listener();
  };
}
