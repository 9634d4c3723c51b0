// The show index "shows-index.json": read and changed as a whole, one change at a time.
import { fs, invoke } from '$lib/shell';
import { getDataLayout } from './data_layout';
import { errorText } from './errors';
import { getDataDirectory } from './settings';

export interface MvrVersion {
  verMajor: number;
  verMinor: number;
  provider: string;
  providerVersion: string;
}

export interface ShowRecord {
  id: string;
  name: string;
  description: string;
  created: string;
  modified?: string;
  jsonUrl: string;
  provider: string;
  providerVersion: string;
  mvr?: MvrVersion;
  [key: string]: unknown;
}

export interface ShowIndex {
  shows: ShowRecord[];
  lastUpdate: number;
}

export const PROVIDER = 'KALVERIN';
export const PROVIDER_VERSION = '0.1.0';

function indexPath(): string | null {
  const folder = getDataDirectory();
  return folder === '' ? null : `${getDataLayout(folder).shows}/shows-index.json`;
}

const now = () => new Date().toISOString();

// Changes of the index run one after another, so no change is lost to an overlapping one.
let pending: Promise<unknown> = Promise.resolve();
function inTurn<T>(change: () => Promise<T>): Promise<T> {
  const turn = pending.then(change, change);
  pending = turn.catch(() => undefined);
  return turn;
}

export async function loadShowIndex(): Promise<ShowRecord[]> {
  const path = indexPath();
  if (path === null) return [];
  const text = await invoke<string>('read_show_index', { indexPath: path });
  if (text === '') return [];
  const index = JSON.parse(text) as Partial<ShowIndex> | null;
  return Array.isArray(index?.shows) ? index.shows : [];
}

async function writeShowIndex(shows: ShowRecord[]): Promise<boolean> {
  try {
    const path = indexPath();
    if (path === null) throw new Error('Data directory not configured');
    const index: ShowIndex = { shows, lastUpdate: Date.now() };
    await invoke('write_show_index', { indexPath: path, content: JSON.stringify(index, null, 2) });
    return true;
  } catch (error) {
    console.error('Failed to save shows index:', errorText(error));
    return false;
  }
}

export const saveShowIndex = (shows: ShowRecord[]) => inTurn(() => writeShowIndex(shows));

export function createShowRecord(name: string, description: string): ShowRecord {
  const created = now();
  return {
    id: crypto.randomUUID(),
    name,
    description,
    created,
    modified: created,
    jsonUrl: '',
    provider: PROVIDER,
    providerVersion: PROVIDER_VERSION,
    mvr: { verMajor: 1, verMinor: 6, provider: PROVIDER, providerVersion: PROVIDER_VERSION }
  };
}

export function copyShowRecord(record: ShowRecord, name: string, description: string): ShowRecord {
  const created = now();
  return { ...record, id: crypto.randomUUID(), name, description, created, modified: created, jsonUrl: '' };
}

export const addShow = (record: ShowRecord) =>
  inTurn(async () => writeShowIndex([...(await loadShowIndex()), record]));

export const updateShow = (record: ShowRecord) =>
  inTurn(async () => {
    const shows = await loadShowIndex();
    const place = shows.findIndex((show) => show.id === record.id);
    if (place < 0) return false;
    shows[place] = { ...record, modified: now() };
    return writeShowIndex(shows);
  });

export type DeleteShowResult = { success: true } | { success: false; error: string };

// The index is written first, so a failed write never leaves a record pointing at a removed file.
export const deleteShow = (id: string): Promise<DeleteShowResult> =>
  inTurn(async () => {
    try {
      const shows = await loadShowIndex();
      const record = shows.find((show) => show.id === id);
      if (!record) return { success: false, error: 'Show not found' };
      if (!(await writeShowIndex(shows.filter((show) => show.id !== id)))) {
        return { success: false, error: 'Failed to save changes' };
      }
      if (record.jsonUrl) await removeShowDocument(record.jsonUrl);
      return { success: true };
    } catch (error) {
      return { success: false, error: error instanceof Error ? error.message : 'Unknown error' };
    }
  });

async function removeShowDocument(path: string): Promise<void> {
  try {
    await fs.remove(path);
  } catch (error) {
    console.warn('[showIndex] show document not removed:', errorText(error));
  }
}
