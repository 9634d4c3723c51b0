import { get, writable } from 'svelte/store';

export interface TrussRigSummary {
  analysed: number;
  withoutRails: number;
  round: number;
}

// Model trusses analysed since the last show load, and how many of them got no rails.
export const trussRigSummary = writable<TrussRigSummary>({ analysed: 0, withoutRails: 0, round: 0 });

export function resetTrussRigSummary(): void {
  trussRigSummary.update(({ round }) => ({ analysed: 0, withoutRails: 0, round: round + 1 }));
}

export function recordRigAnalysis(rigable: boolean): void {
  trussRigSummary.update((state) => ({
    ...state,
    analysed: state.analysed + 1,
    withoutRails: state.withoutRails + (rigable ? 0 : 1)
  }));
}

export function formatTrussRigSummary(state: TrussRigSummary = get(trussRigSummary)): string | null {
  if (state.withoutRails === 0) return null;
  const noun = state.analysed === 1 ? 'truss' : 'trusses';
  return `${state.analysed} imported ${noun}, ${state.withoutRails} without rig rails`;
}
