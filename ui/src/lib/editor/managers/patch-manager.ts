import type { Object3D } from 'three';
import {
  AutoPatchCommand,
  ClearAddressesCommand,
  RemapUniverseCommand,
  RenumberCommand,
  SetAddressCommand,
  ShiftChannelCommand,
  ShiftUniverseCommand,
  numberedIds,
  readIds,
  type AutoPatchSnapshot,
  type FixtureIds
} from '../commands';
import type { SceneSettings } from '../show-document/records/scene-settings';
import { CHANNELS_PER_UNIVERSE, type PatchCollision, type PatchSlot, type UniverseUsage } from '../patch/dmx';
import { FixtureIdNumbering, TypeRoster, type IdScheme, type TypeNumberResult } from '../patch/fixture-id-numbering';
import { getFootprint } from '../patch/footprint';
import { collectFixtures, fixturesIn } from '../patch/fixture-walk';
import { PatchIndex } from '../patch/patch-index';
import { findCollisions, occupancyMap, placementsOf, universeUsage } from '../patch/placements';
import { MVRFixture, type DmxAddress } from '../scene-model';
import type { CommandHistory } from './command-history';
import { Manager } from './manager';
import { showChange, type ShowChange } from './show-change';

// What the patch needs of the scene manager.
export interface PatchScene extends Object3D {
  settings: SceneSettings;
}

export interface AutoPatchOptions {
  withNumbering?: boolean;
}

function snapshot(fixture: MVRFixture, slot: PatchSlot, newIds: FixtureIds): AutoPatchSnapshot {
  return { fixture, oldAddresses: fixture.addresses, oldIds: readIds(fixture), newAddress: slot, newIds };
}

// The place after a fixture: the next channel, or the next universe past 512.
function after(slot: PatchSlot, footprint: number): [number, number] {
  const next = slot.address + footprint;
  return next > CHANNELS_PER_UNIVERSE ? [slot.universe + 1, 1] : [slot.universe, next];
}

// DMX patch and fixture-ID numbering. Addresses change only through undoable commands;
// patching new fixtures plans over an index that follows the show, the rest is worked out
// again from the scene on every call.
export class PatchManager extends Manager {
  readonly numbering: FixtureIdNumbering;
  private readonly index: PatchIndex;

  constructor(
    private readonly scene: PatchScene,
    private readonly history: CommandHistory,
    private readonly markDirty: (change: ShowChange) => void
  ) {
    super();
    this.numbering = new FixtureIdNumbering(scene.settings);
    this.index = new PatchIndex(scene, (fixture) => this.numbering.typeKey(fixture));
    this.register(this.index.dispose);
  }

  // Addresses and IDs: stored data of the fixtures, drawn by their labels alone.
  private readonly changed = (fixtures: Object3D[]): void => this.markDirty(showChange.stored(fixtures));

  getAllFixtures(): MVRFixture[] {
    return collectFixtures(this.scene);
  }

  getPatchedFixtures(): MVRFixture[] {
    return this.getAllFixtures().filter((fixture) => fixture.addresses.length > 0);
  }

  getAddress(fixture: MVRFixture): DmxAddress | null {
    return fixture.addresses[0] ?? null;
  }

  getFootprint(fixture: MVRFixture): number {
    return getFootprint(fixture);
  }

  getUniverses(): UniverseUsage[] {
    return universeUsage(placementsOf(this.getAllFixtures()));
  }

  getOccupancyMap(universe: number): Map<number, MVRFixture> {
    return occupancyMap(placementsOf(this.getAllFixtures()), universe);
  }

  getCollisions(): PatchCollision[] {
    return findCollisions(placementsOf(this.getAllFixtures()));
  }

  getCollisionsForFixture(fixture: MVRFixture): PatchCollision[] {
    const address = this.getAddress(fixture);
    if (!address) return [];
    const sameUniverse = placementsOf(this.getAllFixtures()).filter((p) => p.universe === address.universe);
    return findCollisions(sameUniverse).filter((collision) => collision.fixtures.includes(fixture));
  }

  findNextFreeSlot(footprint: number, startUniverse = 1, startAddress = 1): PatchSlot | null {
    return this.index.freeSlots().find(footprint, startUniverse, startAddress);
  }

  isAutoPatchOnAdd(): boolean {
    return this.scene.settings.get('autoPatchOnAdd');
  }

  setAutoPatchOnAdd(on: boolean): void {
    this.scene.settings.set('autoPatchOnAdd', on);
    this.numberingChanged();
  }

  // The hook for new objects: while patching on add is on, the unpatched fixtures among them
  // and inside them are patched, all in one step (the copies of one tool, however many).
  onObjectsAdded = (objects: readonly Object3D[]): void => {
    if (!this.isAutoPatchOnAdd()) return;
    const fixtures = objects.flatMap((object) => fixturesIn(object).filter((fixture) => fixture.addresses.length === 0));
    if (fixtures.length > 0) this.patchAtFirstFree(fixtures);
  };

  onFixtureAdded = (object: Object3D): void => this.onObjectsAdded([object]);

  autoPatchOne(fixture: MVRFixture): void {
    this.patchAtFirstFree([fixture]);
  }

  // Each fixture on the first free place from 1.001 where its footprint fits, numbered with
  // the next free ID of its type; one command for all. A fixture that fits nowhere stays as it is.
  private patchAtFirstFree(fixtures: MVRFixture[]): void {
    const free = this.index.freeSlots();
    const ids = this.idPlan();
    const snapshots: AutoPatchSnapshot[] = [];
    for (const fixture of fixtures) {
      const footprint = getFootprint(fixture);
      const slot = free.find(footprint);
      if (!slot) continue;
      free.take(fixture, slot, footprint);
      snapshots.push(snapshot(fixture, slot, numberedIds(ids(fixture))));
    }
    if (snapshots.length > 0) this.history.do(new AutoPatchCommand(snapshots, this.changed));
  }

  // Packs the fixtures one after another from the start, skipping taken channels; the
  // fixtures already placed in the run no longer hold their old channels.
  autoPatch(fixtures: MVRFixture[], startUniverse = 1, startAddress = 1, options: AutoPatchOptions = {}): void {
    const withNumbering = options.withNumbering ?? true;
    const free = this.index.freeSlots();
    const ids = this.idPlan();
    const snapshots: AutoPatchSnapshot[] = [];
    let [universe, address] = [startUniverse, startAddress];
    for (const fixture of fixtures) {
      const footprint = getFootprint(fixture);
      const slot = free.find(footprint, universe, address);
      if (!slot) break;
      free.leaveOut(fixture);
      snapshots.push(snapshot(fixture, slot, withNumbering ? numberedIds(ids(fixture)) : readIds(fixture)));
      [universe, address] = after(slot, footprint);
    }
    if (snapshots.length > 0) this.history.do(new AutoPatchCommand(snapshots, this.changed));
  }

  // Hands out the next ID of each fixture's type for a run, never one the show holds.
  private idPlan(): (fixture: MVRFixture) => number {
    const held = this.index.heldIds();
    const rosters = new Map<string, TypeRoster>();
    return (fixture) => {
      const key = this.numbering.typeKey(fixture);
      let roster = rosters.get(key);
      if (!roster) rosters.set(key, (roster = new TypeRoster(this.index.fixturesOfType(key), held)));
      const { numeric } = this.numbering.nextIdIn(fixture, roster);
      roster.add(fixture);
      return numeric;
    };
  }

  // The asked place when the footprint fits there, overlaps or not; else the next free place.
  setAddress(fixture: MVRFixture, universe: number, address: number): PatchSlot {
    const footprint = getFootprint(fixture);
    const slot =
      address + footprint - 1 <= CHANNELS_PER_UNIVERSE
        ? { break: 0 as const, universe, address }
        : (this.findNextFreeSlot(footprint, universe, address) ?? {
            break: 0 as const,
            universe,
            address: Math.max(1, CHANNELS_PER_UNIVERSE + 1 - footprint)
          });
    this.history.do(new SetAddressCommand(fixture, slot, this.changed));
    return slot;
  }

  shiftUniverse(fixtures: MVRFixture[], delta: number): void {
    if (fixtures.length > 0 && delta !== 0) this.history.do(new ShiftUniverseCommand(fixtures, delta, this.changed));
  }

  shiftChannel(fixtures: MVRFixture[], delta: number): void {
    if (fixtures.length > 0 && delta !== 0) this.history.do(new ShiftChannelCommand(fixtures, delta, this.changed));
  }

  remapUniverse(fromUniverse: number, toUniverse: number): void {
    if (fromUniverse === toUniverse) return;
    const fixtures = this.getPatchedFixtures().filter((fixture) => fixture.addresses[0].universe === fromUniverse);
    if (fixtures.length > 0) this.history.do(new RemapUniverseCommand(fixtures, fromUniverse, toUniverse, this.changed));
  }

  clearAddresses(fixtures: MVRFixture[]): void {
    const patched = fixtures.filter((fixture) => fixture.addresses.length > 0);
    if (patched.length > 0) this.history.do(new ClearAddressesCommand(patched, this.changed));
  }

  getIdScheme(): IdScheme {
    return this.numbering.getScheme();
  }

  setIdScheme(scheme: IdScheme): void {
    this.numbering.setScheme(scheme);
    this.numberingChanged();
  }

  setTypeNumber(typeKey: string, n: number): TypeNumberResult {
    const result = this.numbering.setTypeNumber(typeKey, n);
    if (result.ok) this.numberingChanged();
    return result;
  }

  // The numbering and patching on add are settings of the show.
  private numberingChanged(): void {
    this.markDirty(showChange.records());
  }

  // The type's fixtures, lowest ID first (unnumbered first), get the IDs of its block anew.
  renumberType(typeKey: string): void {
    const fixtures = this.getAllFixtures()
      .filter((fixture) => this.numbering.typeKey(fixture) === typeKey)
      .sort((a, b) => (a.fixtureIDNumeric ?? 0) - (b.fixtureIDNumeric ?? 0));
    if (fixtures.length === 0) return;
    const ids = this.numbering.planRenumber(typeKey, fixtures.length);
    const snapshots = fixtures.map((fixture, k) => ({ fixture, oldIds: readIds(fixture), newNumber: ids[k] }));
    this.history.do(new RenumberCommand(snapshots, this.changed));
  }
}
