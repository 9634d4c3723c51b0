// What a change notification says changed: "moved" when the gizmo only moved, turned or
// scaled objects (a drag step); "redrawn" for an edit that said itself which objects it
// changed the drawing of, or changed no drawn object (a setting, a label); "edited" for
// anything else. Only "moved" leaves the lists of the show as they were.
export type ShowChange = 'moved' | 'redrawn' | 'edited';

export type ShowChangeListener = (change: ShowChange) => void;

// A listener for the lists that moving objects leaves as they are.
export function ignoringMoves(listener: () => void): ShowChangeListener {
  return (change) => {
    if (change !== 'moved') listener();
  };
}
