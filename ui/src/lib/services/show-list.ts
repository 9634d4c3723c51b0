// What the show pages derive from the list of shows.
import { displayText } from './display-text';
import type { ShowRecord } from './show-index';

// Shows whose name or description contains the search text, compared in lower case as typed.
export function filterShows(shows: readonly ShowRecord[], search: string): readonly ShowRecord[] {
  if (search.trim() === '') return shows;
  const needle = search.toLowerCase();
  return shows.filter((show) =>
    [show.name, show.description].some((field) => displayText(field).toLowerCase().includes(needle))
  );
}

// The name a list shows for a record whose name is missing or empty.
export const UNTITLED_SHOW = 'Untitled';

export function showName(show: ShowRecord): string {
  return displayText(show.name) || UNTITLED_SHOW;
}

// The MVR badge text "v1.6", or null when the record has no MVR version.
export function mvrVersionText(show: ShowRecord): string | null {
  const mvr = show.mvr as unknown;
  if (typeof mvr !== 'object' || mvr === null) return null;
  const { verMajor, verMinor } = mvr as { verMajor?: unknown; verMinor?: unknown };
  return `v${displayText(verMajor) || '?'}.${displayText(verMinor) || '?'}`;
}

const DATE_FORMAT = new Intl.DateTimeFormat('en-US', {
  month: 'short',
  day: 'numeric',
  year: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
  hour12: true
});

// "Jan 5, 2025, 02:07 PM" in local time; "-" when absent, the text itself when unreadable.
export function formatShowDate(iso: unknown): string {
  const text = displayText(iso);
  if (!text) return '-';
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? text : DATE_FORMAT.format(date);
}

export const showWord = (count: number) => (count === 1 ? 'show' : 'shows');
