import type { PatchManager } from '../managers/patch-manager';
import { CHANNELS_PER_UNIVERSE, type PatchCollision, type UniverseUsage } from '../patch/dmx';
import type { MVRFixture } from '../scene-model';

export interface PatchRow {
  fixture: MVRFixture;
  start: number;
  footprint: number;
  end: number;
}

export interface PatchToasts {
  info(message: string): void;
  error(message: string): void;
}

export const pad3 = (n: number): string => String(n).padStart(3, '0');

export function addressText(universe: number, channel: number): string {
  return `${universe}.${pad3(channel)}`;
}

// A hue per fixture type from a 31-multiplier hash of its spec, wrapped to 32 bits.
export function fixtureTypeHue(spec: string | undefined): string {
  const key = spec || 'unknown';
  let h = 0;
  for (let i = 0; i < key.length; i++) h = (Math.imul(h, 31) + key.charCodeAt(i)) | 0;
  return `hsl(${((h % 360) + 360) % 360}, 60%, 55%)`;
}

// 1 … count, with every universe that holds a fixture.
export function universeTabs(count: number, usages: UniverseUsage[]): number[] {
  const tabs = new Set<number>();
  for (let n = 1; n <= count; n++) tabs.add(n);
  for (const usage of usages) tabs.add(usage.universe);
  return [...tabs].sort((a, b) => a - b);
}

export function patchRows(usage: UniverseUsage | undefined, patch: PatchManager): PatchRow[] {
  const rows = (usage?.fixtures ?? []).map((fixture) => {
    const start = fixture.addresses[0].address;
    const footprint = patch.getFootprint(fixture);
    return { fixture, start, footprint, end: start + footprint - 1 };
  });
  return rows.sort((a, b) => a.start - b.start);
}

export function conflictingChannels(collisions: PatchCollision[], universe: number): Set<number> {
  const channels = new Set<number>();
  for (const collision of collisions) {
    if (collision.universe !== universe) continue;
    for (let c = collision.startChannel; c <= collision.endChannel; c++) channels.add(c);
  }
  return channels;
}

export function conflictingFixtures(collisions: PatchCollision[]): Set<MVRFixture> {
  return new Set(collisions.flatMap((collision) => collision.fixtures));
}

export function conflictBanner(count: number): string {
  return `${count} ${count > 1 ? 'fixtures' : 'fixture'} in address conflict. `;
}

export function cellOpacity(occupied: boolean, conflicting: boolean, selected: boolean): number {
  if (conflicting || selected) return 1;
  return occupied ? 0.75 : 0.08;
}

export function hoverStatus(universe: number, channel: number, occupant: MVRFixture | undefined, footprint: number): string {
  const where = `ch ${addressText(universe, channel)}`;
  if (!occupant) return `${where} (free)`;
  return `${where} → ${occupant.fixtureID || occupant.name} (${footprint} ch)`;
}

const clampChannel = (n: number) => Math.min(CHANNELS_PER_UNIVERSE, Math.max(1, n));

// "45" in the current universe, "2.45" or "2/45" anywhere; a leading "U" is allowed.
export function parseAddressInput(text: string, currentUniverse: number): { universe: number; address: number } | null {
  const trimmed = text.trim().replace(/^[Uu]/, '');
  if (trimmed === '') return null;
  const separator = trimmed.includes('.') ? '.' : trimmed.includes('/') ? '/' : null;
  if (separator === null) {
    const address = parseInt(trimmed, 10);
    return Number.isNaN(address) ? null : { universe: currentUniverse, address: clampChannel(address) };
  }
  const at = trimmed.indexOf(separator);
  const universe = parseInt(trimmed.slice(0, at), 10);
  const address = parseInt(trimmed.slice(at + 1), 10);
  if (Number.isNaN(universe) || Number.isNaN(address)) return null;
  return { universe: Math.max(1, universe), address: clampChannel(address) };
}

// Patches the fixture at the typed place; says so when it had to move on or now overlaps.
export function applyAddressText(
  fixture: MVRFixture,
  text: string,
  currentUniverse: number,
  patch: PatchManager,
  toasts: PatchToasts
): void {
  const asked = parseAddressInput(text, currentUniverse);
  const current = fixture.addresses[0];
  if (!asked || (current && current.universe === asked.universe && current.address === asked.address)) return;
  const used = patch.setAddress(fixture, asked.universe, asked.address);
  if (used.universe !== asked.universe || used.address !== asked.address) {
    toasts.info(`Footprint didn't fit at U${asked.universe}.${asked.address} — moved to U${used.universe}.${used.address}.`);
  }
  const collisions = patch.getCollisionsForFixture(fixture);
  if (collisions.length === 0) return;
  const other = collisions.flatMap((collision) => collision.fixtures).find((candidate) => candidate !== fixture);
  const otherName = other?.fixtureID || other?.name || 'another fixture';
  const { universe, address } = fixture.addresses[0];
  toasts.error(`Patch overlap at U${universe}.${address} — kept; conflicts with ${otherName}.`);
}

// The universe count after deleting the current universe: only an empty, highest one goes.
export function removeUniverse(
  count: number,
  current: number,
  isEmpty: boolean
): { count: number; current: number } | { warning: string } | null {
  if (!isEmpty) return { warning: `Universe U${current} not empty — clear it first.` };
  if (current !== count || count <= 1) return null;
  return { count: count - 1, current: Math.min(current, count - 1) };
}
