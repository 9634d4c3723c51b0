// Temporary files of our own naming, written beside a document and renamed over it, and
// the removal of those that a killed or failed write left behind.
import { fs } from '$lib/shell';
import { getDataLayout } from './data_layout';
import { errorText } from './errors';
import { getDataDirectory } from './settings';

const UUID = '[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}';
// "{name}.{uuid}.tmp" (documents, MVR archives, unpacked files), the native side's
// "{name}.{pid}-{n}.tmp", and the names earlier versions shared between writes.
const OWN_NAMING = new RegExp(`(\\.${UUID}|\\.[^.]+\\.\\d+-\\d+|\\.json|\\.mvr|\\.meshcache)\\.tmp$`);
// A temporary file this old belongs to no write still running: a document write renames its
// own at once, an import once all its files are written.
const STALE_AFTER_MS = 3_600_000;

// A temporary name of its own for each write of `path`.
export const temporaryPathFor = (path: string) => `${path}.${crypto.randomUUID()}.tmp`;

export const isOwnTemporaryName = (name: string) => OWN_NAMING.test(name);

// The folders of the data folder that we write files into: documents, MVR archives, the
// files an import unpacks and the mesh cache.
function writtenFolders(root: string): string[] {
  const layout = getDataLayout(root);
  return [
    layout.shows,
    layout.showsJSON,
    layout.showsMVR,
    layout.exports,
    layout.settings,
    layout.fixtureLibrary,
    layout.gdtfFiles,
    layout.files3d,
    layout.sceneLibrary,
    `${layout.kalverinData}/cache/mesh`
  ];
}

async function removeIfStale(path: string, now: number): Promise<boolean> {
  const info = await fs.stat(path);
  if (!info.isFile || info.mtime === null || now - info.mtime < STALE_AFTER_MS) return false;
  await fs.remove(path);
  return true;
}

// Removes the stale temporary files of our naming from the folders we write into;
// gives their paths. A folder or file that cannot be handled is told on the console.
export async function removeStaleTemporaryFiles(now = Date.now()): Promise<string[]> {
  const root = getDataDirectory();
  if (root === '') return [];
  const removed: string[] = [];
  for (const folder of writtenFolders(root)) {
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
