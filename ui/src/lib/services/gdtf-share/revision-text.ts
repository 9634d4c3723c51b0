// Pure helpers of the GDTF Share browser page.
import type { GdtfRevision } from './records';

export type SessionStrategy = 'reuse-session' | 'auto-login' | 'show-form';

export function chooseSessionStrategy(state: { sessionAlive: boolean; savedEmail: string; savedPassword: string }): SessionStrategy {
  if (state.sessionAlive) return 'reuse-session';
  return state.savedEmail !== '' && state.savedPassword !== '' ? 'auto-login' : 'show-form';
}

export type SearchableRevision = GdtfRevision & { __search: string };

export const toSearchRecord = (revision: GdtfRevision): SearchableRevision => ({
  ...revision,
  __search: [revision.fixture, revision.manufacturer, revision.revision, revision.uuid ?? ''].join(' ').toLowerCase()
});

// The revision as the library keeps it, without the page's search text.
export function withoutSearchText(revision: GdtfRevision): GdtfRevision {
  const { __search: _, ...plain } = revision as SearchableRevision;
  return plain;
}

export const downloadFileName = (revision: GdtfRevision) =>
  `${revision.manufacturer}_${revision.fixture}_${revision.revision}.gdtf`.replace(/[^a-zA-Z0-9_.-]/g, '_');

// The rating text read as a decimal number; NaN when it is not one.
export const ratingValue = (rating: string) => Number.parseFloat(rating);

export function ratingStars(rating: string): string {
  const value = ratingValue(rating);
  return [1, 2, 3, 4, 5].map((at) => (value >= at ? '★' : value >= at - 0.5 ? '⯨' : '☆')).join('');
}
