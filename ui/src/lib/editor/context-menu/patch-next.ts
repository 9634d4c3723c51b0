import type { PatchManager } from '../managers/patch-manager';
import type { PatchSlot } from '../patch/dmx';
import type { MVRFixture } from '../scene-model';

// Patches the fixtures one after another from the first one's address, each on the next free
// run of channels its footprint takes; answers the slot the first one got and how many were patched.
export function patchFixturesInRow(fixtures: MVRFixture[], patch: PatchManager): { first: PatchSlot; count: number } | null {
  if (fixtures.length === 0) return null;
  const start = fixtures[0].addresses[0];
  let [universe, address] = [start?.universe || 1, start?.address || 1];
  let first: PatchSlot | null = null;
  let count = 0;
  for (const fixture of fixtures) {
    const footprint = patch.getFootprint(fixture);
    const free = patch.findNextFreeSlot(footprint, universe, address);
    if (!free) break;
    const slot = patch.setAddress(fixture, free.universe, free.address);
    first ??= slot;
    count++;
    [universe, address] = [slot.universe, slot.address + footprint];
  }
  return first ? { first, count } : null;
}

export function patchNextMessage({ first, count }: { first: PatchSlot; count: number }): string {
  const word = count > 1 ? 'fixtures' : 'fixture';
  return `Patched ${count} ${word} starting at ${first.universe}/${String(first.address).padStart(3, '0')}`;
}
