// The show index "shows-index.json": read and changed as a whole, one change at a time.
import { fs, invoke } from '$lib/shell';
import { getDataLayout } from './data-layout';
import { errorText } from './errors';
import { getDataDirectory } from './settings';
import { isRecord } from './is-record';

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

// Changes of this page run one after another; changes of other windows are met by the
// write itself, which is refused when the file changed since it was read.
let pending: Promise<unknown> = Promise.resolve();
function inTurn<T>(change: () => Promise<T>): Promise<T> {
  const turn = pending.then(change, change);
  pending = turn.catch(() => undefined);
  return turn;
}

// Why the native side refused a write over a file that another window changed meanwhile.
const INDEX_CHANGED = 'the index changed since it was read';
// A change is applied afresh to what another window wrote, a few times at most.
const WRITE_ATTEMPTS = 5;

// The records of an index text. A text that is not a show index is refused like unreadable
// JSON, so no change is ever written over it.
function parseShows(text: string): ShowRecord[] {
  if (text === '') return [];
  const index: unknown = JSON.parse(text);
  if (!isRecord(index)) throw new Error('Not a show index: the file does not hold an object');
  if (index.shows === undefined) return [];
  if (!Array.isArray(index.shows)) throw new Error('Not a show index: "shows" is not a list');
  const odd = index.shows.findIndex((show) => !isRecord(show));
  if (odd >= 0) throw new Error(`Not a show index: entry ${odd + 1} of "shows" is not a record`);
  return withDistinctIds(index.shows as ShowRecord[]);
}

const usableId = (id: unknown): id is string => typeof id === 'string' && id !== '';

// A record whose id an earlier record already holds (or that has none) gets one of its own,
// made from the old one, so every record can be listed, opened and changed on its own. Only a
// change of the index writes it to the file.
function withDistinctIds(shows: ShowRecord[]): ShowRecord[] {
  const taken = new Set(shows.map((show) => show.id).filter(usableId));
  const given = new Set<string>();
  return shows.map((show) => {
    if (usableId(show.id) && !given.has(show.id)) {
      given.add(show.id);
      return show;
    }
    const base = usableId(show.id) ? show.id : 'show';
    let number = 2;
    while (taken.has(`${base}-${number}`)) number += 1;
    const id = `${base}-${number}`;
    taken.add(id);
    given.add(id);
    return { ...show, id };
  });
}

async function readIndexText(path: string | null): Promise<string> {
  return path === null ? '' : invoke<string>('read_show_index', { indexPath: path });
}

export async function loadShowIndex(): Promise<ShowRecord[]> {
  return parseShows(await readIndexText(indexPath()));
}

const indexContent = (shows: ShowRecord[]) => JSON.stringify({ shows, lastUpdate: Date.now() } satisfies ShowIndex, null, 2);

// Writes the list; with `expectedContent`, only over a file that still holds that text.
async function writeShowIndex(shows: ShowRecord[], expectedContent?: string): Promise<void> {
  const path = indexPath();
  if (path === null) throw new Error('Data directory not configured');
  await invoke('write_show_index', { indexPath: path, content: indexContent(shows), expectedContent });
}

function reportWriteFailure(error: unknown): false {
  console.error('Failed to save shows index:', errorText(error));
  return false;
}

export const saveShowIndex = (shows: ShowRecord[]) =>
  inTurn(() => writeShowIndex(shows).then(() => true, reportWriteFailure));

// One change, applied to the index as the file holds it: `change` gives the new list, or null
// when there is nothing to write (false). A read that fails or finds no show index throws.
async function changeIndex(change: (shows: ShowRecord[]) => ShowRecord[] | null): Promise<boolean> {
  for (let attempt = 1; ; attempt += 1) {
    const text = await readIndexText(indexPath());
    const next = change(parseShows(text));
    if (next === null) return false;
    try {
      await writeShowIndex(next, text);
      return true;
    } catch (error) {
      if (!errorText(error).includes(INDEX_CHANGED) || attempt === WRITE_ATTEMPTS) return reportWriteFailure(error);
    }
  }
}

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

export const addShow = (record: ShowRecord) => inTurn(() => changeIndex((shows) => [...shows, record]));

// Replaces the record of `id` in its place by `next` of the stored one; false when there is none.
const replaceShow = (id: string, next: (stored: ShowRecord) => ShowRecord) =>
  inTurn(() =>
    changeIndex((shows) => {
      const place = shows.findIndex((show) => show.id === id);
      if (place < 0) return null;
      shows[place] = { ...next(shows[place]), modified: now() };
      return shows;
    })
  );

// The given fields of one record, over the record as the file holds it now.
export const changeShow = (id: string, changes: Partial<ShowRecord>) =>
  replaceShow(id, (stored) => ({ ...stored, ...changes }));

// The index is written first, so a failed write never leaves a record pointing at a removed file.
// Rejects with "Show not found", "Failed to save changes", or the index's own fault ("Unknown
// error" for a refusal of the shell).
export const deleteShow = (id: string): Promise<void> =>
  inTurn(async () => {
    let record = undefined as ShowRecord | undefined;
    let written: boolean;
    try {
      written = await changeIndex((shows) => {
        record = shows.find((show) => show.id === id);
        return record ? shows.filter((show) => show !== record) : null;
      });
    } catch (error) {
      throw new Error((error instanceof Error && error.message) || 'Unknown error');
    }
    if (!record) throw new Error('Show not found');
    if (!written) throw new Error('Failed to save changes');
    if (record.jsonUrl) await removeShowDocument(record.jsonUrl);
  });

async function removeShowDocument(path: string): Promise<void> {
  try {
    await fs.remove(path);
  } catch (error) {
    console.warn('[showIndex] show document not removed:', errorText(error));
  }
}
