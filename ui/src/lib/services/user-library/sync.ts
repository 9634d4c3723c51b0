// Rebuilds the library index from the files on disk.
import { invoke } from '$lib/shell';
import { changeUserLibrary, libraryScanFolder } from './library';
import type { LibrarySyncResult, UserLibrary, UserLibraryEntry } from './records';
import { mergeLibraryEntry, normalizeLibraryPath, scanGdtfFolder, scanLocalFixture } from './scan';

type SyncCounts = Omit<LibrarySyncResult, 'success' | 'error'>;

const failed = (error: string): LibrarySyncResult => ({ success: false, addedCount: 0, removedCount: 0, skippedCount: 0, error });

async function existingEntries(entries: UserLibraryEntry[]): Promise<UserLibraryEntry[]> {
  const kept: UserLibraryEntry[] = [];
  for (const entry of entries) {
    const answer = await invoke<{ exists: boolean }>('check_file_exists', { path: entry.filePath });
    if (answer.exists) kept.push(entry);
  }
  return kept;
}

async function rescan(library: UserLibrary, folder: string): Promise<SyncCounts> {
  const kept = await existingEntries(library.fixtures);
  const removedCount = library.fixtures.length - kept.length;
  const byPath = new Map(kept.map((entry) => [normalizeLibraryPath(entry.filePath), entry]));
  let addedCount = 0;
  let skippedCount = 0;
  for (const file of await scanGdtfFolder(folder)) {
    const scan = await scanLocalFixture(file);
    if (!scan) {
      skippedCount += 1;
      continue;
    }
    const key = normalizeLibraryPath(file);
    const entry = mergeLibraryEntry(byPath.get(key), scan, Date.now());
    const at = kept.findIndex((candidate) => normalizeLibraryPath(candidate.filePath) === key);
    if (at >= 0) kept[at] = entry;
    else {
      kept.push(entry);
      addedCount += 1;
    }
  }
  library.fixtures = kept;
  return { addedCount, removedCount, skippedCount };
}

// Drops entries whose file is gone, rebuilds those of files in the folder and adds new files.
// Nothing is saved when a command or the folder listing fails. The rescan is one change of
// the library, so a download finishing meanwhile is added after it, not lost.
export async function syncUserLibrary(): Promise<LibrarySyncResult> {
  const folder = libraryScanFolder();
  if (!folder) return failed('Fixture library path is not configured');
  const result = await changeUserLibrary((library) => rescan(library, folder));
  if (!result.value) return failed(result.error ?? '');
  return { success: result.success, ...result.value, ...(result.error ? { error: result.error } : {}) };
}
