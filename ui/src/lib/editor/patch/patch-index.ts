import type { Object3D } from 'three';
import { MVRFixture, isMVRObject, watchTree } from '../scene-model';
import { HeldIds } from './fixture-id-numbering';
import { collectFixtures, fixturesIn } from './fixture-walk';
import { getFootprint } from './footprint';
import { FreeSlotIndex, UniverseSpans, channelSpan } from './free-slots';

// Where the index counted a fixture.
interface Counted {
  universe: number | null;
  type: string;
}

const NONE: ReadonlySet<MVRFixture> = new Set();

// The taken channels, held IDs and fixtures per type of the show, kept up to date from what
// the tree and the fixtures report: fixtures added, removed, patched, numbered or given another
// type or mode. A run plans over it at the cost of what it adds, not of the show's size. The
// show is read whole once, at the first use.
export class PatchIndex {
  private readonly counted = new Map<MVRFixture, Counted>();
  private readonly universes = new Map<number, UniverseSpans>();
  private readonly held = new HeldIds([]);
  private readonly types = new Map<string, Set<MVRFixture>>();
  // Reported nodes whose fixtures are read again at the next use.
  private readonly pending = new Set<Object3D>();
  private built = false;
  readonly dispose: () => void;

  constructor(
    private readonly root: Object3D,
    private readonly typeKey: (fixture: MVRFixture) => string
  ) {
    this.dispose = watchTree(root, (node, parent) => {
      if (!this.built) return;
      this.pending.add(node);
      // A fixture's footprint comes from the model it holds.
      if (parent instanceof MVRFixture) this.pending.add(parent);
    });
  }

  // A run's free-slot search; what the run takes stays out of the index.
  freeSlots(): FreeSlotIndex {
    return new FreeSlotIndex([], this.current().universes);
  }

  // A run's count of held IDs, standing on the index's.
  heldIds(): HeldIds {
    return new HeldIds([], this.current().held);
  }

  fixturesOfType(typeKey: string): ReadonlySet<MVRFixture> {
    return this.current().types.get(typeKey) ?? NONE;
  }

  private current(): this {
    if (!this.built) {
      for (const fixture of collectFixtures(this.root)) this.count(fixture);
      this.built = true;
    }
    const nodes = [...this.pending];
    this.pending.clear();
    for (const node of nodes) {
      for (const fixture of fixturesIn(node)) {
        if (this.isInShow(fixture)) this.count(fixture);
        else this.forget(fixture);
      }
    }
    return this;
  }

  // As the show's walk finds fixtures: below the root through scene objects only.
  private isInShow(fixture: MVRFixture): boolean {
    for (let node: Object3D = fixture; ; ) {
      const parent = node.parent;
      if (parent === this.root) return true;
      if (!parent || !isMVRObject(parent)) return false;
      node = parent;
    }
  }

  private count(fixture: MVRFixture): void {
    this.forget(fixture);
    const first = fixture.addresses[0];
    const span = first ? channelSpan(first.address, getFootprint(fixture)) : null;
    if (first && span) {
      let spans = this.universes.get(first.universe);
      if (!spans) this.universes.set(first.universe, (spans = new UniverseSpans()));
      spans.add(fixture, ...span);
    }
    const type = this.typeKey(fixture);
    let ofType = this.types.get(type);
    if (!ofType) this.types.set(type, (ofType = new Set()));
    ofType.add(fixture);
    this.held.add(fixture);
    this.counted.set(fixture, { universe: first && span ? first.universe : null, type });
  }

  private forget(fixture: MVRFixture): void {
    const counted = this.counted.get(fixture);
    if (!counted) return;
    this.counted.delete(fixture);
    const spans = counted.universe === null ? undefined : this.universes.get(counted.universe);
    spans?.remove(fixture);
    if (spans?.isEmpty()) this.universes.delete(counted.universe!);
    const ofType = this.types.get(counted.type);
    ofType?.delete(fixture);
    if (ofType?.size === 0) this.types.delete(counted.type);
    this.held.remove(fixture);
  }
}
