// Temporary files of our own naming, written beside a document and renamed over it, and
// the removal of those that a killed or failed write left behind.
import { fs } from '$lib/shell';
import { getDataLayout } from './data_layout';
import { errorText } from './errors';
import { getDataDirectory } from './settings';

const UUID = '[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}';
// The native side's "{name}.{pid}-{n}.tmp", ours "{name}.{uuid}.tmp", and the shared
// "{name}.tmp" of earlier versions, each beside a JSON document.
const OWN_NAMING = new RegExp(`\\.json(\\.\\d+-\\d+|\\.${UUID})?\\.tmp$`);
// A temporary file this old belongs to no write still running: each write renames its own at once.
const STALE_AFTER_MS = 60_000;

// A temporary name of its own for each write of `path`.
export const temporaryPathFor = (path: string) => `${path}.${crypto.randomUUID()}.tmp`;

export const isOwnTemporaryName = (name: string) => OWN_NAMING.test(name);

// The folders of the data folder that documents are written into.
function documentFolders(root: string): string[] {
  const layout = getDataLayout(root);
  return [layout.shows, layout.showsJSON, layout.settings, layout.fixtureLibrary, layout.sceneLibrary];
}

async function removeIfStale(path: string, now: number): Promise<boolean> {
  const info = await fs.stat(path);
  if (!info.isFile || info.mtime === null || now - info.mtime < STALE_AFTER_MS) return false;
  await fs.remove(path);
  return true;
}

// Removes the stale temporary files of our naming from the data folder's document folders;
// gives their paths. A folder or file that cannot be handled is told on the console.
export async function removeStaleTemporaryFiles(now = Date.now()): Promise<string[]> {
  const root = getDataDirectory();
  if (root === '') return [];
  const removed: string[] = [];
  for (const folder of documentFolders(root)) {
    try {
      for (const entry of await fs.readDir(folder)) {
        const path = `${folder}/${entry.name}`;
        if (entry.isFile && isOwnTemporaryName(entry.name) && (await removeIfStale(path, now))) removed.push(path);
      }
    } catch (error) {
      console.warn('[temporaryFiles] not cleared:', folder, errorText(error));
    }
  }
  return removed;
}
