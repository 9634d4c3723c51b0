import type { Object3D } from 'three';

// What one edit of the show changed, told once when it is done. Each list names objects
// with everything under them:
// - moved: placed, turned or scaled elsewhere (a gizmo step, an align, a rigging change);
// - drawn: drawn differently (colour, visibility, model), added or removed;
// - stored: only data the drawing does not show (names, addresses, IDs, references);
// - records: a part of the show that is no object changed (settings, views, cameras, table
//   setups, the technical file);
// - rebuilt: the whole show was built anew (a load, an import).
export interface ShowChange {
  readonly moved: readonly Object3D[];
  readonly drawn: readonly Object3D[];
  readonly stored: readonly Object3D[];
  readonly records: boolean;
  readonly rebuilt: boolean;
}

export type ShowChangeListener = (change: ShowChange) => void;

const none: ShowChange = { moved: [], drawn: [], stored: [], records: false, rebuilt: false };

export const showChange = {
  moved: (objects: Iterable<Object3D>): ShowChange => ({ ...none, moved: [...objects] }),
  drawn: (objects: Iterable<Object3D>): ShowChange => ({ ...none, drawn: [...objects] }),
  stored: (objects: Iterable<Object3D>): ShowChange => ({ ...none, stored: [...objects] }),
  records: (): ShowChange => ({ ...none, records: true }),
  rebuilt: (): ShowChange => ({ ...none, rebuilt: true })
};

const union = (a: readonly Object3D[], b: readonly Object3D[]) => (b.length === 0 ? a : a.length === 0 ? b : [...new Set([...a, ...b])]);

// Two changes told as one.
export function mergeChanges(a: ShowChange, b: ShowChange): ShowChange {
  return {
    moved: union(a.moved, b.moved),
    drawn: union(a.drawn, b.drawn),
    stored: union(a.stored, b.stored),
    records: a.records || b.records,
    rebuilt: a.rebuilt || b.rebuilt
  };
}

// Changes heard one by one, told as one: each object once in each list.
export class GatheredChanges {
  private readonly moved = new Set<Object3D>();
  private readonly drawn = new Set<Object3D>();
  private readonly stored = new Set<Object3D>();
  private records = false;
  private rebuilt = false;
  private heard = false;

  add(change: ShowChange): void {
    for (const object of change.moved) this.moved.add(object);
    for (const object of change.drawn) this.drawn.add(object);
    for (const object of change.stored) this.stored.add(object);
    this.records ||= change.records;
    this.rebuilt ||= change.rebuilt;
    this.heard = true;
  }

  // The one change, or null when none was heard.
  merged(): ShowChange | null {
    if (!this.heard) return null;
    return { moved: [...this.moved], drawn: [...this.drawn], stored: [...this.stored], records: this.records, rebuilt: this.rebuilt };
  }
}

// Only objects moved: every list of the show holds what it held.
export function onlyMoved(change: ShowChange): boolean {
  return change.drawn.length === 0 && change.stored.length === 0 && !change.records && !change.rebuilt;
}

// The objects whose lines (rows, labels, cells) may read differently now.
export function relabelled(change: ShowChange): readonly Object3D[] {
  return union(change.drawn, change.stored);
}

// A listener for the lists that moving objects leaves as they are.
export function ignoringMoves(listener: (change: ShowChange) => void): ShowChangeListener {
  return (change) => {
    if (!onlyMoved(change)) listener(change);
  };
}
