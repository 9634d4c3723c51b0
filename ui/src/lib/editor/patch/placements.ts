import type { MVRFixture } from '../scene-model';
import { CHANNELS_PER_UNIVERSE, type PatchCollision, type UniverseUsage } from './dmx';
import { getFootprint } from './footprint';

// Where a patched fixture starts and how many channels it takes.
export interface Placement {
  fixture: MVRFixture;
  universe: number;
  address: number;
  footprint: number;
}

// The patched fixtures by their first address record, in the order given.
export function placementsOf(fixtures: MVRFixture[]): Placement[] {
  const placements: Placement[] = [];
  for (const fixture of fixtures) {
    const first = fixture.addresses[0];
    if (first) placements.push({ fixture, universe: first.universe, address: first.address, footprint: getFootprint(fixture) });
  }
  return placements;
}

function byUniverse(placements: Placement[]): Map<number, Placement[]> {
  const groups = new Map<number, Placement[]>();
  for (const placement of placements) {
    const group = groups.get(placement.universe);
    if (group) group.push(placement);
    else groups.set(placement.universe, [placement]);
  }
  return groups;
}

// Channel → fixture within 1..512; where fixtures share a channel the later one holds it.
export function occupancyMap(placements: Placement[], universe: number): Map<number, MVRFixture> {
  const map = new Map<number, MVRFixture>();
  for (const { fixture, universe: u, address, footprint } of placements) {
    if (u !== universe) continue;
    const last = Math.min(CHANNELS_PER_UNIVERSE, address + footprint - 1);
    for (let channel = Math.max(1, address); channel <= last; channel++) map.set(channel, fixture);
  }
  return map;
}

export function universeUsage(placements: Placement[]): UniverseUsage[] {
  return [...byUniverse(placements)]
    .sort(([a], [b]) => a - b)
    .map(([universe, group]) => ({
      universe,
      usedChannels: group.reduce((sum, placement) => sum + placement.footprint, 0),
      fixtures: group.map((placement) => placement.fixture)
    }));
}

// One record per channel taken by two or more fixtures, channels past 512 included.
export function findCollisions(placements: Placement[]): PatchCollision[] {
  const collisions: PatchCollision[] = [];
  for (const [universe, group] of byUniverse(placements)) {
    const takers = new Map<number, MVRFixture[]>();
    for (const { fixture, address, footprint } of group) {
      for (let channel = address; channel <= address + footprint - 1; channel++) {
        const list = takers.get(channel);
        if (list) list.push(fixture);
        else takers.set(channel, [fixture]);
      }
    }
    for (const [channel, fixtures] of takers) {
      if (fixtures.length >= 2) collisions.push({ universe, startChannel: channel, endChannel: channel, fixtures });
    }
  }
  return collisions;
}
