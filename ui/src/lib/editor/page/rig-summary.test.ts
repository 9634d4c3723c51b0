import { writable } from 'svelte/store';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { TrussRigSummary } from '../show-document';
import { announceRigSummaries, RIG_SUMMARY_DELAY_MS } from './rig-summary';

afterEach(() => vi.useRealTimers());

describe('rig summary toast', () => {
  it('announces a round once, 400 ms after its last report, and not a round that began before', () => {
    vi.useFakeTimers();
    const summary = writable<TrussRigSummary>({ analysed: 2, withoutRails: 1, round: 4 });
    const shown: string[] = [];
    const stop = announceRigSummaries(summary, (text) => shown.push(text));
    vi.advanceTimersByTime(1000);
    expect(shown).toEqual([]);

    summary.set({ analysed: 1, withoutRails: 1, round: 5 });
    vi.advanceTimersByTime(RIG_SUMMARY_DELAY_MS - 1);
    summary.set({ analysed: 3, withoutRails: 1, round: 5 });
    vi.advanceTimersByTime(RIG_SUMMARY_DELAY_MS - 1);
    expect(shown).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(shown).toEqual(['3 imported trusses, 1 without rig rails']);

    summary.set({ analysed: 4, withoutRails: 1, round: 5 });
    summary.set({ analysed: 1, withoutRails: 0, round: 6 });
    vi.advanceTimersByTime(1000);
    expect(shown).toHaveLength(1);

    summary.set({ analysed: 1, withoutRails: 1, round: 7 });
    stop();
    vi.advanceTimersByTime(1000);
    expect(shown).toHaveLength(1);
  });
});
