// What the "My Library" drawer shows: the filter, the cell texts and the sync report.
import type { LibrarySyncResult, UserLibraryEntry } from './records';

export const ALL_MANUFACTURERS = 'all';

export function filterLibrary(entries: UserLibraryEntry[], search: string, manufacturer: string): UserLibraryEntry[] {
  const term = search.toLowerCase();
  return entries.filter(
    (entry) =>
      (manufacturer === ALL_MANUFACTURERS || entry.manufacturer === manufacturer) &&
      (term === '' || [entry.manufacturer, entry.fixture, entry.revision].some((text) => (text ?? '').toLowerCase().includes(term)))
  );
}

export function formatLibrarySize(bytes: number | null | undefined): string {
  const size = bytes ?? 0;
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

export const formatLibraryDate = (milliseconds: number) => DATE_FORMAT.format(new Date(milliseconds));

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
