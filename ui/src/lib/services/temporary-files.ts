// Temporary files of our own naming, written beside a document and renamed over it, and
// the removal of those that a killed or failed write left behind.
import { fs } from '$lib/shell';
import { getDataLayout } from './data-layout';
import { errorText } from './errors';
import { getDataDirectory } from './settings';

const UUID = '[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}';
// "{name}.{uuid}.tmp" (documents, MVR archives, unpacked files), the native side's
// "{name}.{pid}-{n}.tmp", and the names earlier versions shared between writes.
const OWN_NAMING = new RegExp(`(\\.${UUID}|\\.[^.]+\\.\\d+-\\d+|\\.json|\\.mvr|\\.meshcache)\\.tmp$`);
// A temporary file this old belongs to no write still running: a document write renames its
// own at once, an import once all its files are written.
const STALE_AFTER_MS = 3_600_000;
// Set by the first page of a program run: the session storage of a run starts empty.
export const RUN_STARTED_KEY = 'kalverin:runStarted';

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

// The time before which a temporary file of ours is left over. On the first page of a program
// run, whatever its age: no write of this run began before that page, so it is what a write of
// an earlier run (killed, crashed, failed) left. On later pages, an hour ago: a write of this
// run may still be under way.
export function leftoverCutoff(now = Date.now()): number {
  if (sessionStorage.getItem(RUN_STARTED_KEY) !== null) return now - STALE_AFTER_MS;
  sessionStorage.setItem(RUN_STARTED_KEY, String(performance.timeOrigin));
  return performance.timeOrigin;
}

async function removeIfLeftOver(path: string, before: number): Promise<boolean> {
  const info = await fs.stat(path);
  if (!info.isFile || info.mtime === null || info.mtime >= before) return false;
  await fs.remove(path);
  return true;
}

// Removes the temporary files of our naming written before `before` from the folders we write
// into; gives their paths. A folder or file that cannot be handled is told on the console.
export async function removeLeftoverTemporaryFiles(before = leftoverCutoff()): Promise<string[]> {
  const root = getDataDirectory();
  if (root === '') return [];
  const removed: string[] = [];
  for (const folder of writtenFolders(root)) {
    try {
      for (const entry of await fs.readDir(folder)) {
        const path = `${folder}/${entry.name}`;
        if (entry.isFile && isOwnTemporaryName(entry.name) && (await removeIfLeftOver(path, before))) removed.push(path);
      }
    } catch (error) {
      console.warn('[temporaryFiles] not cleared:', folder, errorText(error));
    }
  }
  return removed;
}
