// Whether a show's document file is there: a record that names a file no longer on the disk
// (removed by hand, lost with a disk) is shown as such, never opened as an empty show.
import { fs } from '$lib/shell';
import { errorText } from './errors';
import type { ShowRecord } from './show-index';

export const MISSING_SHOW_FILE = 'The file of this show is missing';

// No file named (a new show) is not a missing one; a file that cannot be checked (a path
// outside the allowed folders) is told on the console and not counted as missing.
export async function showFileMissing(jsonUrl: unknown): Promise<boolean> {
  if (typeof jsonUrl !== 'string' || jsonUrl === '') return false;
  try {
    return !(await fs.exists(jsonUrl));
  } catch (error) {
    console.warn('[showIndex] show file not checked:', jsonUrl, errorText(error));
    return false;
  }
}

// The ids of the records whose file is missing.
export async function missingShowFiles(shows: readonly ShowRecord[]): Promise<Set<string>> {
  const missing = await Promise.all(shows.map((show) => showFileMissing(show.jsonUrl)));
  return new Set(shows.filter((_, index) => missing[index]).map((show) => show.id));
}
