import { describe, expect, it } from 'vitest';
import { fixtureOf } from '../testing/fixtures';
import type { MVRFixture } from '../scene-model';
import { UNIVERSE_SEARCH_LIMIT, type PatchSlot } from './dmx';
import { FreeSlotIndex } from './free-slots';
import { occupancyMap, placementsOf } from './placements';

// [universe, address, footprint] per patched fixture.
type Layout = [number, number, number][];

const rig = (layout: Layout) => layout.map(([u, a, n]) => fixtureOf(n, { at: [u, a] }));

// The search channel by channel, as the patch describes it.
function reference(fixtures: MVRFixture[], footprint: number, universe: number, address: number): PatchSlot | null {
  const placements = placementsOf(fixtures);
  for (let u = universe, a = address; u <= UNIVERSE_SEARCH_LIMIT; u++, a = 1) {
    const taken = occupancyMap(placements, u);
    while (a + footprint - 1 <= 512) {
      let k = 0;
      while (k < footprint && !taken.has(a + k)) k++;
      if (k === footprint) return { break: 0, universe: u, address: a };
      a += k + 1;
    }
  }
  return null;
}

const full: Layout = Array.from({ length: UNIVERSE_SEARCH_LIMIT }, (_, i) => [i + 1, 1, 512]);

describe('free-slot search', () => {
  it.each([
    ['after 1.001–1.020', [[1, 1, 20]], 16, 1, 1, [1, 21]],
    ['a window that does not fit before 512 goes to the next universe', [[1, 1, 499]], 20, 1, 1, [2, 1]],
    ['into the first gap wide enough', [[1, 1, 10], [1, 20, 11]], 9, 1, 1, [1, 11]],
    ['past a gap one channel too narrow', [[1, 1, 10], [1, 20, 11]], 10, 1, 1, [1, 31]],
    ['over overlapping fixtures', [[1, 1, 30], [1, 10, 5], [1, 25, 10]], 4, 1, 1, [1, 35]],
    ['from a start address', [[1, 1, 20]], 4, 1, 100, [1, 100]],
    ['from a start inside a taken run', [[1, 50, 20]], 4, 1, 60, [1, 70]],
    ['up to channel 512 exactly', [[1, 1, 500]], 12, 1, 1, [1, 501]],
    ['skipping full universes', [[1, 1, 512], [2, 1, 512], [3, 5, 508]], 4, 1, 1, [3, 1]],
    ['past a fixture that runs beyond 512', [[1, 505, 20]], 4, 1, 500, [1, 500]],
    ['a footprint above 512 never fits', [], 513, 1, 1, null],
    ['nothing past universe 1024', full, 1, 1, 1, null],
    ['a start past universe 1024', [], 1, 1025, 1, null]
  ] as [string, Layout, number, number, number, [number, number] | null][])(
    '%s',
    (_name, layout, footprint, universe, address, expected) => {
      const slot = new FreeSlotIndex(placementsOf(rig(layout))).find(footprint, universe, address);
      expect(slot).toEqual(expected && { break: 0, universe: expected[0], address: expected[1] });
    }
  );

  it('a fixture left out no longer holds its channels', () => {
    const fixtures = rig([[1, 1, 10], [1, 11, 10]]);
    const index = new FreeSlotIndex(placementsOf(fixtures));
    index.leaveOut(fixtures[0]);
    expect(index.find(10)).toEqual({ break: 0, universe: 1, address: 1 });
    expect(index.find(11)).toEqual({ break: 0, universe: 1, address: 21 });
  });

  it.each([1, 2, 3, 4, 5, 6])('answers as the channel-by-channel search on crowded rig %i', (seed) => {
    let state = seed;
    const next = (n: number) => ((state = (state * 1103515245 + 12345) % 2147483648), state % n);
    const layout: Layout = Array.from({ length: 300 }, () => [1 + next(4), 1 + next(520), 1 + next(40)]);
    const fixtures = rig(layout);
    const index = new FreeSlotIndex(placementsOf(fixtures));
    for (let probe = 0; probe < 40; probe++) {
      const [footprint, universe, address] = [1 + next(60), 1 + next(5), 1 + next(512)];
      expect(index.find(footprint, universe, address)).toEqual(reference(fixtures, footprint, universe, address));
    }
  });
});
