// What the show pages derive from the list of shows.
import type { ShowRecord } from './show_index';

// Shows whose name or description contains the search text, compared in lower case as typed.
export function filterShows(shows: readonly ShowRecord[], search: string): readonly ShowRecord[] {
  if (search.trim() === '') return shows;
  const needle = search.toLowerCase();
  return shows.filter(
    (show) => show.name.toLowerCase().includes(needle) || (show.description ?? '').toLowerCase().includes(needle)
  );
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
export function formatShowDate(iso: string | undefined): string {
  if (!iso) return '-';
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? iso : DATE_FORMAT.format(date);
}

export const showWord = (count: number) => (count === 1 ? 'show' : 'shows');
