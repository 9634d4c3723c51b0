import type { MVRFixture } from '../scene-model';
import { CHANNELS_PER_UNIVERSE, UNIVERSE_SEARCH_LIMIT, type PatchSlot } from './dmx';
import type { Placement } from './placements';

// The taken channels of one universe as a span per fixture, merged into sorted runs when searched.
export class UniverseSpans {
  private readonly spans = new Map<MVRFixture, [number, number]>();
  private starts: number[] = [];
  private ends: number[] = [];
  private widestGap = 0;
  private stale = true;

  add(fixture: MVRFixture, first: number, last: number): void {
    this.spans.set(fixture, [first, last]);
    this.stale = true;
  }

  remove(fixture: MVRFixture): void {
    if (this.spans.delete(fixture)) this.stale = true;
  }

  isEmpty(): boolean {
    return this.spans.size === 0;
  }

  copy(): UniverseSpans {
    const copy = new UniverseSpans();
    for (const [fixture, [first, last]] of this.spans) copy.add(fixture, first, last);
    return copy;
  }

  // The first address from `from` on where `footprint` channels in a row are free, or null.
  firstFit(footprint: number, from: number): number | null {
    if (this.stale) this.merge();
    if (this.widestGap < footprint) return null;
    let address = from;
    for (let i = this.firstRunEndingAtOrAfter(address); ; i++) {
      const last = address + footprint - 1;
      if (last > CHANNELS_PER_UNIVERSE) return null;
      if (i >= this.starts.length || this.starts[i] > last) return address;
      address = this.ends[i] + 1;
    }
  }

  private firstRunEndingAtOrAfter(address: number): number {
    let low = 0;
    let high = this.ends.length;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (this.ends[mid] < address) low = mid + 1;
      else high = mid;
    }
    return low;
  }

  private merge(): void {
    const order = [...this.spans.values()].sort((a, b) => a[0] - b[0]);
    this.starts = [];
    this.ends = [];
    for (const [first, last] of order) {
      const n = this.ends.length;
      if (n > 0 && first <= this.ends[n - 1] + 1) this.ends[n - 1] = Math.max(this.ends[n - 1], last);
      else {
        this.starts.push(first);
        this.ends.push(last);
      }
    }
    let widest = 0;
    let free = 1;
    this.starts.forEach((start, i) => {
      widest = Math.max(widest, start - free);
      free = this.ends[i] + 1;
    });
    this.widestGap = Math.max(widest, CHANNELS_PER_UNIVERSE + 1 - free);
    this.stale = false;
  }
}

// The channels a footprint takes from an address on, within 1..512; null when none.
export function channelSpan(address: number, footprint: number): [number, number] | null {
  const first = Math.max(1, address);
  const last = Math.min(CHANNELS_PER_UNIVERSE, address + footprint - 1);
  return first > last ? null : [first, last];
}

// Free-slot search over the patched fixtures; fixtures can be taken and left out as a run plans
// them. Over the spans that a patch index keeps, a universe is copied before the run changes it.
export class FreeSlotIndex {
  private readonly universes = new Map<number, UniverseSpans>();

  constructor(
    placements: Placement[],
    private readonly kept: ReadonlyMap<number, UniverseSpans> = new Map()
  ) {
    for (const { fixture, universe, address, footprint } of placements) this.take(fixture, { universe, address }, footprint);
  }

  // The fixture's channels from the slot on count as taken.
  take(fixture: MVRFixture, { universe, address }: Pick<PatchSlot, 'universe' | 'address'>, footprint: number): void {
    const span = channelSpan(address, footprint);
    if (span) this.changing(universe).add(fixture, ...span);
  }

  // The fixture's channels (by its first address) no longer count as taken.
  leaveOut(fixture: MVRFixture): void {
    const first = fixture.addresses[0];
    if (first && this.spansOf(first.universe)) this.changing(first.universe).remove(fixture);
  }

  private spansOf(universe: number): UniverseSpans | undefined {
    return this.universes.get(universe) ?? this.kept.get(universe);
  }

  private changing(universe: number): UniverseSpans {
    let spans = this.universes.get(universe);
    if (!spans) this.universes.set(universe, (spans = this.kept.get(universe)?.copy() ?? new UniverseSpans()));
    return spans;
  }

  // The first place from (universe, address) onward, up to universe 1024, where the footprint fits.
  find(footprint: number, startUniverse = 1, startAddress = 1): PatchSlot | null {
    if (footprint > CHANNELS_PER_UNIVERSE) return null;
    for (let universe = startUniverse, from = startAddress; universe <= UNIVERSE_SEARCH_LIMIT; universe++, from = 1) {
      const spans = this.spansOf(universe);
      const address = spans ? spans.firstFit(footprint, from) : from + footprint - 1 <= CHANNELS_PER_UNIVERSE ? from : null;
      if (address !== null) return { break: 0, universe, address };
    }
    return null;
  }
}
