// Reads and changes the user fixture library's index; every operation reads the file again.
import type { GdtfRevision } from '../gdtf-share/records';
import { getDataLayout } from '../data-layout';
import { changeLibraryIndex, listOf, readLibraryIndex, writeResultOf, type IndexFormat, type LibraryChangeResult } from '../library-index';
import { getDataDirectory } from '../settings';
import { emptyLibrary, type LibraryWriteResult, type UserLibrary, type UserLibraryEntry } from './records';

export const LIBRARY_INDEX_NAME = 'user-library-index.json';

export function libraryIndexPath(): string | null {
  const root = getDataDirectory();
  return root === '' ? null : `${getDataLayout(root).fixtureLibrary}/${LIBRARY_INDEX_NAME}`;
}

export function libraryScanFolder(): string | null {
  const root = getDataDirectory();
  return root === '' ? null : getDataLayout(root).gdtfFiles;
}

export const NO_LIBRARY_PATH = 'Chemin de bibliothèque non configuré';

// `fixtures` (empty when missing) and `lastUpdate`, and every other key of the file as it was.
const userLibraryFormat: IndexFormat<UserLibrary> = {
  empty: emptyLibrary,
  decode: (stored) => ({ ...stored, fixtures: listOf(stored, 'fixtures') as UserLibraryEntry[], lastUpdate: typeof stored.lastUpdate === 'number' ? stored.lastUpdate : 0 }),
  unknownError: 'Erreur inconnue'
};

export const unreadableLibraryText = (path: string, reason: string) => `The fixture library could not be read: ${path} (${reason})`;

// The library, and what to tell when its index is there but could not be read (it then reads
// as an empty library).
export async function readUserLibrary(): Promise<{ library: UserLibrary; problem: string | null }> {
  const path = libraryIndexPath();
  if (!path) return { library: emptyLibrary(), problem: null };
  const read = await readLibraryIndex(path, userLibraryFormat);
  if (read.state === 'read') return { library: read.index, problem: null };
  if (read.state === 'missing') return { library: emptyLibrary(), problem: null };
  if (read.cause !== undefined) console.error('Erreur lors du chargement de la bibliothèque:', read.cause);
  return { library: emptyLibrary(), problem: unreadableLibraryText(path, read.reason) };
}

// The one way the library changes: `change` alters the library as it is on disk now, and the
// result is written unless the file could not be read or `change` threw. Changes run one after
// another. `value` is what `change` answered.
export async function changeUserLibrary<R>(change: (library: UserLibrary) => R | Promise<R>): Promise<LibraryChangeResult<R>> {
  const path = libraryIndexPath();
  if (!path) return { success: false, error: NO_LIBRARY_PATH };
  return changeLibraryIndex(path, userLibraryFormat, change);
}

// Replaces the entry of the same revision in its place, or appends one.
export async function addDownloadedFixture(revision: GdtfRevision, filePath: string): Promise<LibraryWriteResult> {
  return writeResultOf(
    await changeUserLibrary((library) => {
      const entry = { ...revision, filePath, downloadedAt: Date.now() };
      const at = library.fixtures.findIndex((fixture) => fixture.rid === revision.rid);
      if (at >= 0) library.fixtures[at] = entry;
      else library.fixtures.push(entry);
    })
  );
}

export function getLibraryManufacturers(library: UserLibrary): string[] {
  const names = new Set(library.fixtures.map((fixture) => fixture.manufacturer));
  return [...names].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}
