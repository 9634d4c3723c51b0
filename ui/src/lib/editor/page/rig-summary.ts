// The editor page's report of imported trusses without rig rails.
import { get, type Readable } from 'svelte/store';
import { formatTrussRigSummary, type TrussRigSummary } from '../show-document';

export const RIG_SUMMARY_DELAY_MS = 400;

// Shows the summary once per round of analyses (a show load), 400 ms after the round's last
// report: a newer report restarts the wait. Rounds that began before the call are not shown.
// Answers the function that stops it.
export function announceRigSummaries(summary: Readable<TrussRigSummary>, show: (text: string) => void): () => void {
  let announced = get(summary).round;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const cancel = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  const unsubscribe = summary.subscribe((state) => {
    cancel();
    if (state.withoutRails === 0 || state.round === announced) return;
    timer = setTimeout(() => {
      timer = null;
      announced = state.round;
      const text = formatTrussRigSummary(state);
      if (text) show(text);
    }, RIG_SUMMARY_DELAY_MS);
  });
  return () => {
    unsubscribe();
    cancel();
  };
}
