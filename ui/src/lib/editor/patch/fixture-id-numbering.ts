import type { PatchNumbering, SceneSettings, TypeBlockEntry } from '../show-document/records/scene-settings';
import type { MVRFixture } from '../scene-model';

export type IdScheme = 'X00Y' | 'X0Y' | 'XY';

export const ID_BLOCK_SIZES: Readonly<Record<IdScheme, number>> = { X00Y: 1000, X0Y: 100, XY: 10 };

const DEFAULT_SCHEME: IdScheme = 'X0Y';

export interface FixtureIdChoice {
  numeric: number;
  id: string;
}

export type TypeNumberResult = { ok: true } | { ok: false; reason: string };

function isScheme(scheme: string): scheme is IdScheme {
  return Object.hasOwn(ID_BLOCK_SIZES, scheme);
}

function forgetProgress(entry: TypeBlockEntry): void {
  delete entry.nextFree;
  delete entry.extraBlocks;
}

function blocksOf(entry: TypeBlockEntry): number[] {
  return [entry.typeNumber, ...(entry.extraBlocks ?? [])];
}

// The IDs that fixtures hold, counted once per fixture. A run's count can stand on the one a
// patch index keeps, which it leaves as it is.
export class HeldIds {
  private readonly counted = new Map<MVRFixture, number | undefined>();
  private readonly counts = new Map<number | undefined, number>();

  constructor(
    fixtures: Iterable<MVRFixture>,
    private readonly kept?: HeldIds
  ) {
    for (const fixture of fixtures) this.add(fixture);
  }

  add(fixture: MVRFixture): void {
    if (this.isCounted(fixture)) return;
    const id = fixture.fixtureIDNumeric;
    this.counted.set(fixture, id);
    this.counts.set(id, (this.counts.get(id) ?? 0) + 1);
  }

  // Takes the fixture out with the ID it was counted with.
  remove(fixture: MVRFixture): void {
    if (!this.counted.has(fixture)) return;
    const id = this.counted.get(fixture);
    this.counted.delete(fixture);
    const left = (this.counts.get(id) ?? 0) - 1;
    if (left > 0) this.counts.set(id, left);
    else this.counts.delete(id);
  }

  heldByOthers(id: number, fixture: MVRFixture): boolean {
    const own = this.countedWith(fixture) === id ? 1 : 0;
    return this.holders(id) - own > 0;
  }

  private isCounted(fixture: MVRFixture): boolean {
    return this.counted.has(fixture) || (this.kept?.isCounted(fixture) ?? false);
  }

  private countedWith(fixture: MVRFixture): number | undefined | null {
    if (this.counted.has(fixture)) return this.counted.get(fixture);
    return this.kept ? this.kept.countedWith(fixture) : null;
  }

  private holders(id: number): number {
    return (this.counts.get(id) ?? 0) + (this.kept?.holders(id) ?? 0);
  }
}

// The fixtures of one type; an ID counts as taken when any fixture of the show holds it (after
// a change of scheme another type's fixtures may hold IDs of this type's blocks). The type's
// fixtures can be a set that a patch index keeps; the run's own are added beside them.
export class TypeRoster {
  private readonly added = new Set<MVRFixture>();

  constructor(
    private readonly members: ReadonlySet<MVRFixture>,
    private readonly held: HeldIds = new HeldIds(members)
  ) {}

  add(fixture: MVRFixture): void {
    if (!this.members.has(fixture)) this.added.add(fixture);
    this.held.add(fixture);
  }

  others(fixture: MVRFixture): MVRFixture[] {
    return [...this.members, ...this.added].filter((other) => other !== fixture);
  }

  takenByOthers(id: number, fixture: MVRFixture): boolean {
    return this.held.heldByOthers(id, fixture);
  }
}

// Fixture IDs in blocks per fixture type: block b of size S holds b×S+1 .. b×S+S−1.
// The state lives in the show's settings and is changed in place.
export class FixtureIdNumbering {
  constructor(private readonly settings: SceneSettings) {}

  private get state(): PatchNumbering {
    return this.settings.getPatchNumbering();
  }

  // An unknown stored scheme reads as the default one.
  getScheme(): IdScheme {
    const scheme = this.state.scheme;
    return isScheme(scheme) ? scheme : DEFAULT_SCHEME;
  }

  // Next IDs are derived anew under the new block size; IDs and type numbers stay.
  setScheme(scheme: IdScheme): void {
    if (scheme === this.state.scheme) return;
    this.state.scheme = scheme;
    for (const entry of Object.values(this.state.types)) forgetProgress(entry);
  }

  blockSize(): number {
    return ID_BLOCK_SIZES[this.getScheme()];
  }

  typeKey(fixture: MVRFixture): string {
    return fixture.gdtfSpec || 'unknown';
  }

  getEntry(typeKey: string): TypeBlockEntry | undefined {
    return Object.hasOwn(this.state.types, typeKey) ? this.state.types[typeKey] : undefined;
  }

  getOrAssignEntry(typeKey: string): TypeBlockEntry {
    const existing = this.getEntry(typeKey);
    if (existing) return existing;
    const owned = this.ownedBlocks();
    let typeNumber = 1;
    while (owned.has(typeNumber)) typeNumber++;
    return (this.state.types[typeKey] = { typeNumber });
  }

  // What the type would try next; changes nothing.
  peekNextId(typeKey: string, fixturesOfType: readonly MVRFixture[]): number | null {
    const entry = this.getEntry(typeKey);
    if (!entry) return null;
    return entry.nextFree ?? this.deriveNextFree(entry, fixturesOfType, this.blockSize());
  }

  // The IDs of allFixtures (the whole show) are never handed out again.
  nextIdForType(fixture: MVRFixture, fixturesOfType: MVRFixture[]): FixtureIdChoice {
    return this.nextIdIn(fixture, new TypeRoster(new Set(fixturesOfType)));
  }

  // As nextIdForType, over a roster that a run keeps for many fixtures of the type.
  nextIdIn(fixture: MVRFixture, roster: TypeRoster): FixtureIdChoice {
    const entry = this.getOrAssignEntry(this.typeKey(fixture));
    const size = this.blockSize();
    let candidate = entry.nextFree ?? this.deriveNextFree(entry, roster.others(fixture), size);
    for (;;) {
      if (!this.inOwnedBlock(entry, candidate, size)) candidate = this.openOverflowBlock(entry, size);
      else if (roster.takenByOthers(candidate, fixture)) candidate++;
      else break;
    }
    entry.nextFree = candidate + 1;
    return { numeric: candidate, id: String(candidate) };
  }

  setTypeNumber(typeKey: string, n: number): TypeNumberResult {
    if (!Number.isInteger(n) || n < 1) return { ok: false, reason: 'Type number must be a positive integer' };
    const usedElsewhere = Object.entries(this.state.types).some(
      ([key, entry]) => key !== typeKey && blocksOf(entry).includes(n)
    );
    if (usedElsewhere) return { ok: false, reason: `Block ${n} is already used by another fixture type` };
    const entry = this.getEntry(typeKey);
    if (entry) {
      entry.typeNumber = n;
      forgetProgress(entry);
    } else this.state.types[typeKey] = { typeNumber: n };
    return { ok: true };
  }

  // count IDs from the type's own block on, opening overflow blocks as needed.
  planRenumber(typeKey: string, count: number): number[] {
    const entry = this.getOrAssignEntry(typeKey);
    const size = this.blockSize();
    forgetProgress(entry);
    const ids: number[] = [];
    let id = entry.typeNumber * size + 1;
    while (ids.length < count) {
      if (!this.inOwnedBlock(entry, id, size)) id = this.openOverflowBlock(entry, size);
      ids.push(id++);
    }
    entry.nextFree = id;
    return ids;
  }

  ownedBlocks(): Set<number> {
    return new Set(Object.values(this.state.types).flatMap(blocksOf));
  }

  inOwnedBlock(entry: TypeBlockEntry, id: number, size: number): boolean {
    return Number.isInteger(id) && id % size !== 0 && blocksOf(entry).includes(Math.floor(id / size));
  }

  // The next block above the type's own ones that no type owns; answers its first ID.
  openOverflowBlock(entry: TypeBlockEntry, size: number): number {
    const owned = this.ownedBlocks();
    let block = Math.max(...blocksOf(entry)) + 1;
    while (owned.has(block)) block++;
    entry.extraBlocks = [...(entry.extraBlocks ?? []), block];
    return block * size + 1;
  }

  // One above the highest ID in the type's blocks, or the first ID of its own block.
  deriveNextFree(entry: TypeBlockEntry, fixtures: readonly MVRFixture[], size: number): number {
    let highest: number | null = null;
    for (const { fixtureIDNumeric: id } of fixtures) {
      if (id !== undefined && this.inOwnedBlock(entry, id, size) && (highest === null || id > highest)) highest = id;
    }
    return highest === null ? entry.typeNumber * size + 1 : highest + 1;
  }
}
