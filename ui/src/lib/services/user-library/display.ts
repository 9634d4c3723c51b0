// What the "My Library" drawer shows: the filter, the cell texts and the sync report.
import { displayText } from '../display-text';
import type { LibrarySyncResult, UserLibraryEntry } from './records';

export const ALL_MANUFACTURERS = 'all';

// The entries a table lists from a library read from its file: its records, whatever else the
// index holds (another shape, null entries) left out.
export function libraryEntries(library: unknown): UserLibraryEntry[] {
  const fixtures = (library as { fixtures?: unknown } | null | undefined)?.fixtures;
  if (!Array.isArray(fixtures)) return [];
  return fixtures.filter((entry): entry is UserLibraryEntry => typeof entry === 'object' && entry !== null);
}

export function filterLibrary(entries: UserLibraryEntry[], search: string, manufacturer: string): UserLibraryEntry[] {
  const term = search.toLowerCase();
  return entries.filter(
    (entry) =>
      (manufacturer === ALL_MANUFACTURERS || entry.manufacturer === manufacturer) &&
      (term === '' || [entry.manufacturer, entry.fixture, entry.revision].some((text) => displayText(text).toLowerCase().includes(term)))
  );
}

// A cell's text, or "—" for a field the entry lacks.
export const libraryCellText = (value: unknown): string => displayText(value) || '—';

export function formatLibrarySize(bytes: unknown): string {
  const size = typeof bytes === 'number' && Number.isFinite(bytes) ? bytes : 0;
  if (size < 1024) return `${size} B`;
  if (size < 1024 * 1024) return `${(size / 1024).toFixed(1)} KB`;
  return `${(size / (1024 * 1024)).toFixed(1)} MB`;
}

const DATE_FORMAT = new Intl.DateTimeFormat('fr-FR', {
  day: '2-digit',
  month: '2-digit',
  year: 'numeric',
  hour: '2-digit',
  minute: '2-digit'
});

// "—" for a time the entry lacks or that is no time at all.
export function formatLibraryDate(milliseconds: unknown): string {
  const date = new Date(typeof milliseconds === 'number' ? milliseconds : Number.NaN);
  return Number.isNaN(date.getTime()) ? '—' : DATE_FORMAT.format(date);
}

const counted = (count: number, word: string, verb: string) => `${count} ${word}${count > 1 ? 's' : ''} ${verb}`;

// The toast after a successful sync: an info toast when files were skipped.
export function syncReport(result: LibrarySyncResult): { variant: 'success' | 'info'; message: string } {
  const parts = [
    result.addedCount > 0 ? counted(result.addedCount, 'fixture', 'added') : '',
    result.removedCount > 0 ? counted(result.removedCount, 'fixture', 'removed') : '',
    result.skippedCount > 0 ? counted(result.skippedCount, 'file', 'skipped') : ''
  ].filter((part) => part !== '');
  if (parts.length === 0) return { variant: 'success', message: 'Library sync complete' };
  return { variant: result.skippedCount > 0 ? 'info' : 'success', message: `Library sync complete: ${parts.join(', ')}` };
}
