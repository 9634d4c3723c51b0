// Pure helpers of the GDTF Share browser page.
import type { GdtfRevision } from './records';

export type SessionStrategy = 'reuse-session' | 'auto-login' | 'show-form';

export function chooseSessionStrategy(state: { sessionAlive: boolean; savedEmail: string; savedPassword: string }): SessionStrategy {
  if (state.sessionAlive) return 'reuse-session';
  return state.savedEmail !== '' && state.savedPassword !== '' ? 'auto-login' : 'show-form';
}

export type SearchableRevision = GdtfRevision & { __search: string };

// The text a search looks in: fixture, manufacturer, revision and UUID, in lower case.
export const searchText = (revision: GdtfRevision) =>
  `${revision.fixture} ${revision.manufacturer} ${revision.revision} ${revision.uuid ?? ''}`.toLowerCase();

export const toSearchRecord = (revision: GdtfRevision): SearchableRevision => ({ ...revision, __search: searchText(revision) });

// The revision as the library keeps it, without the page's search text.
export function withoutSearchText(revision: GdtfRevision): GdtfRevision {
  const { __search: _, ...plain } = revision as SearchableRevision;
  return plain;
}

// The revision's own file in the fixture folder: the rid keeps apart revisions whose names
// clean to the same text.
export const downloadFileName = (revision: GdtfRevision) =>
  `${revision.manufacturer}_${revision.fixture}_${revision.revision}_${revision.rid}.gdtf`.replace(/[^a-zA-Z0-9_.-]/g, '_');

// The rating text read as a decimal number; NaN when it is not one.
export const ratingValue = (rating: string) => Number.parseFloat(rating);

export type RatingStar = 'full' | 'half' | 'empty';

// Five stars for the rating; a rating that is not a number gives five empty ones.
export function ratingStars(rating: string): RatingStar[] {
  const value = ratingValue(rating);
  return [1, 2, 3, 4, 5].map((at) => (value >= at ? 'full' : value >= at - 0.5 ? 'half' : 'empty'));
}

// The pagination footer: with no pages there is no page to be on, and nothing to go to.
export function pageControls(currentPage: number, totalPages: number) {
  const page = totalPages === 0 ? 0 : currentPage;
  return { page, atFirst: page <= 1, atLast: page >= totalPages };
}
