// Reads, writes and extends the user fixture library's index; every operation reads the file again.
import { invoke } from '$lib/shell';
import { getDataLayout } from '../data_layout';
import { errorText } from '../errors';
import type { GdtfRevision } from '../gdtf-share/records';
import { getDataDirectory } from '../settings';
import { emptyLibrary, type LibraryWriteResult, type UserLibrary } from './records';

export const LIBRARY_INDEX_NAME = 'user-library-index.json';

interface DocumentReadResult {
  success: boolean;
  content?: string | null;
  error?: string;
}

export function libraryIndexPath(): string | null {
  const root = getDataDirectory();
  return root === '' ? null : `${getDataLayout(root).fixtureLibrary}/${LIBRARY_INDEX_NAME}`;
}

export function libraryScanFolder(): string | null {
  const root = getDataDirectory();
  return root === '' ? null : getDataLayout(root).gdtfFiles;
}

// The message of a thrown error, or "Erreur inconnue" when it carries none.
export const failureText = (error: unknown) => errorText(error) || 'Erreur inconnue';

export async function loadUserLibrary(): Promise<UserLibrary> {
  const path = libraryIndexPath();
  if (!path) return emptyLibrary();
  try {
    const answer = await invoke<DocumentReadResult>('read_user_library', { path });
    if (!answer.success || !answer.content) return emptyLibrary();
    return JSON.parse(answer.content) as UserLibrary;
  } catch (error) {
    console.error('Erreur lors du chargement de la bibliothèque:', error);
    return emptyLibrary();
  }
}

// Sets the record's `lastUpdate` to now before writing it.
export async function saveUserLibrary(library: UserLibrary): Promise<LibraryWriteResult> {
  const path = libraryIndexPath();
  if (!path) return { success: false, error: 'Chemin de bibliothèque non configuré' };
  try {
    library.lastUpdate = Date.now();
    return await invoke<LibraryWriteResult>('write_user_library', { path, content: JSON.stringify(library, null, 2) });
  } catch (error) {
    return { success: false, error: failureText(error) };
  }
}

// Replaces the entry of the same revision in its place, or appends one.
export async function addDownloadedFixture(revision: GdtfRevision, filePath: string): Promise<LibraryWriteResult> {
  try {
    const library = await loadUserLibrary();
    const entry = { ...revision, filePath, downloadedAt: Date.now() };
    const at = library.fixtures.findIndex((fixture) => fixture.rid === revision.rid);
    if (at >= 0) library.fixtures[at] = entry;
    else library.fixtures.push(entry);
    return await saveUserLibrary(library);
  } catch (error) {
    return { success: false, error: failureText(error) };
  }
}

export function getLibraryManufacturers(library: UserLibrary): string[] {
  const names = new Set(library.fixtures.map((fixture) => fixture.manufacturer));
  return [...names].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}
