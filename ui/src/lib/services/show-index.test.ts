import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setTransport } from '$lib/shell';
import { SETTINGS_KEY } from './settings';
import {
  addShow,
  changeShow,
  copyShowRecord,
  createShowRecord,
  deleteShow,
  loadShowIndex,
  saveShowIndex,
  type ShowRecord
} from './show-index';
import { fakeShell, memoryStorage, showIndexHandlers, type ShellCall } from './test-support';

const INDEX = '/home/u/plans/KALVERIN_data/shows/shows-index.json';
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

let files: Map<string, string>;
let calls: ShellCall[];
let failWrites: boolean;

// The index commands and file removal over an in-memory folder; `beforeWrite` runs before
// each index write, as another window's change would.
let beforeWrite: () => void;
function useDisk(initial: Record<string, string> = {}) {
  files = new Map(Object.entries(initial));
  failWrites = false;
  beforeWrite = () => {};
  const index = showIndexHandlers(files);
  calls = fakeShell({
    ...index,
    write_show_index: (args) => {
      if (failWrites) return Promise.reject('Failed to write show index: No space left on device');
      beforeWrite();
      return index.write_show_index(args);
    },
    'fs.remove': ({ path }) => (files.delete(path as string) ? null : Promise.reject('No such file or directory'))
  });
}

const stored = () => JSON.parse(files.get(INDEX) ?? 'null');
const STAMP = '2025-01-05T14:07:00.123Z';
const record = (id: string, extra: Partial<ShowRecord> = {}): ShowRecord => ({
  id, name: id, description: '', created: STAMP, modified: STAMP, jsonUrl: '', provider: 'KALVERIN', providerVersion: '0.1.0', ...extra
});
const indexText = (shows: ShowRecord[]) => JSON.stringify({ shows, lastUpdate: 1 });

beforeEach(() => {
  vi.stubGlobal('localStorage', memoryStorage({ [SETTINGS_KEY]: '{"dataDirectory":"/home/u/plans"}' }));
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(STAMP));
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  setTransport(null);
});

describe('records', () => {
  it('creates a record with the fixed metadata', () => {
    const show = createShowRecord('Main Stage', 'Summer');
    expect(show.id).toMatch(UUID);
    expect(Object.keys(show)).toEqual([
      'id', 'name', 'description', 'created', 'modified', 'jsonUrl', 'provider', 'providerVersion', 'mvr'
    ]);
    expect(show).toMatchObject({
      name: 'Main Stage',
      description: 'Summer',
      created: '2025-01-05T14:07:00.123Z',
      modified: '2025-01-05T14:07:00.123Z',
      jsonUrl: '',
      provider: 'KALVERIN',
      providerVersion: '0.1.0',
      mvr: { verMajor: 1, verMinor: 6, provider: 'KALVERIN', providerVersion: '0.1.0' }
    });
  });

  it('copies every key but identity, name, description, times and document', () => {
    const mvr = { verMajor: 1, verMinor: 5, provider: 'Other', providerVersion: '2.0' };
    const original = record('a', { jsonUrl: '/x.json', created: 'old', modified: 'old', provider: 'Other', venue: 'Hall', mvr });
    const copy = copyShowRecord(original, 'Copy', 'Second');
    expect(copy.id).toMatch(UUID);
    expect(copy.id).not.toBe('a');
    expect(copy).toMatchObject({
      name: 'Copy', description: 'Second', created: '2025-01-05T14:07:00.123Z', modified: '2025-01-05T14:07:00.123Z',
      jsonUrl: '', provider: 'Other', venue: 'Hall', mvr
    });
  });
});

describe('loadShowIndex', () => {
  it.each([
    ['no file yet', undefined, []],
    ['an empty file', '', []],
    ['an object without shows', '{"lastUpdate":5}', []],
    ['a list', indexText([record('a')]), [record('a')]]
  ])('%s', async (_name, text, expected) => {
    useDisk(text === undefined ? {} : { [INDEX]: text });
    expect(await loadShowIndex()).toEqual(expected);
  });

  it('passes on a damaged file and a failed read', async () => {
    useDisk({ [INDEX]: '{"shows":[' });
    await expect(loadShowIndex()).rejects.toThrow(SyntaxError);
    fakeShell({ read_show_index: () => Promise.reject('Failed to read show index: Is a directory') });
    await expect(loadShowIndex()).rejects.toBe('Failed to read show index: Is a directory');
  });

  // Treated like unreadable JSON: said by the callers, and never written over.
  it.each([
    ['a top-level list', JSON.stringify([record('a')]), 'the file does not hold an object'],
    ['null', 'null', 'the file does not hold an object'],
    ['shows as an object', JSON.stringify({ shows: { a: record('a') }, lastUpdate: 1 }), '"shows" is not a list'],
    ['shows as null', '{"shows":null,"lastUpdate":1}', '"shows" is not a list'],
    ['an entry that is no record', JSON.stringify({ shows: [record('a'), 'b'] }), 'entry 2 of "shows" is not a record']
  ])('refuses an index of the wrong shape: %s', async (_name, text, reason) => {
    useDisk({ [INDEX]: text });
    await expect(loadShowIndex()).rejects.toThrow(`Not a show index: ${reason}`);
    await expect(addShow(record('new'))).rejects.toThrow(reason);
    await expect(changeShow('a', { name: 'A' })).rejects.toThrow(reason);
    await expect(deleteShow('a')).rejects.toThrow(new Error(`Not a show index: ${reason}`));
    expect(files.get(INDEX)).toBe(text);
    expect(calls.map((call) => call.name)).not.toContain('write_show_index');
  });

  it('gives records that share an id, or have none, ids of their own', async () => {
    const shows = [record('a'), record('a', { name: 'second' }), record('a-2'), record('a', { name: 'third' }), { ...record(''), id: 7 as unknown as string }];
    useDisk({ [INDEX]: JSON.stringify({ shows }) });
    expect((await loadShowIndex()).map((show) => [show.id, show.name])).toEqual([
      ['a', 'a'], ['a-3', 'second'], ['a-2', 'a-2'], ['a-4', 'third'], ['show-2', '']
    ]);
    expect(files.get(INDEX)).toBe(JSON.stringify({ shows }));
  });

  it('changes and deletes one of the records that shared an id', async () => {
    useDisk({ [INDEX]: indexText([record('a', { name: 'first' }), record('a', { name: 'second' })]) });
    expect(await changeShow('a-2', { name: 'Second' })).toBe(true);
    expect(stored().shows.map((show: ShowRecord) => [show.id, show.name])).toEqual([['a', 'first'], ['a-2', 'Second']]);
    await expect(deleteShow('a')).resolves.toBeUndefined();
    expect(stored().shows.map((show: ShowRecord) => show.name)).toEqual(['Second']);
  });

  it('calls nothing without a data folder', async () => {
    useDisk();
    vi.stubGlobal('localStorage', memoryStorage());
    expect(await loadShowIndex()).toEqual([]);
    expect(await addShow(record('a'))).toBe(false);
    expect(calls).toEqual([]);
  });
});

describe('changing the index', () => {
  it('writes two-space JSON with a fresh lastUpdate at every write', async () => {
    useDisk();
    expect(await addShow(record('a'))).toBe(true);
    expect(files.get(INDEX)).toBe(JSON.stringify({ shows: [record('a')], lastUpdate: Date.parse('2025-01-05T14:07:00.123Z') }, null, 2));
    vi.setSystemTime(new Date('2025-01-06T00:00:00Z'));
    expect(await saveShowIndex(stored().shows)).toBe(true);
    expect(stored()).toEqual({ shows: [record('a')], lastUpdate: Date.parse('2025-01-06T00:00:00Z') });
  });

  it('updates a record in its place and stamps modified; an unknown id writes nothing', async () => {
    useDisk({ [INDEX]: indexText([record('a'), record('b'), record('c')]) });
    vi.setSystemTime(new Date('2025-02-01T10:00:00.000Z'));
    expect(await changeShow('b', { name: 'Renamed', modified: 'ignored' })).toBe(true);
    expect(stored().shows.map((show: ShowRecord) => [show.id, show.name, show.modified])).toEqual([
      ['a', 'a', '2025-01-05T14:07:00.123Z'],
      ['b', 'Renamed', '2025-02-01T10:00:00.000Z'],
      ['c', 'c', '2025-01-05T14:07:00.123Z']
    ]);
    const before = files.get(INDEX);
    expect(await changeShow('zzz', { name: 'Gone' })).toBe(false);
    expect(files.get(INDEX)).toBe(before);
  });

  it('keeps every change of quick overlapping calls', async () => {
    useDisk();
    const done = await Promise.all([addShow(record('a')), addShow(record('b')), changeShow('a', { name: 'A' })]);
    expect(done).toEqual([true, true, true]);
    expect(stored().shows.map((show: ShowRecord) => show.name)).toEqual(['A', 'b']);
  });

  // Another window wrote between this change's read and its write: the write is refused,
  // and the change is applied again to what that window wrote.
  it.each([
    ['an added show', () => addShow(record('mine')), ['theirs', 'a', 'mine']],
    ['a renamed show', () => changeShow('a', { name: 'A' }), ['theirs', 'A']],
    ['a changed field', () => changeShow('a', { description: 'new' }), ['theirs', 'a']],
    ['a deleted show', async () => (await deleteShow('a')) === undefined, ['theirs']]
  ])('keeps what another window wrote meanwhile: %s', async (_name, change, names) => {
    useDisk({ [INDEX]: indexText([record('a')]) });
    let writes = 0;
    beforeWrite = () => {
      if ((writes += 1) === 1) files.set(INDEX, indexText([record('theirs'), ...stored().shows]));
    };
    expect(await change()).toBe(true);
    expect(stored().shows.map((show: ShowRecord) => show.name)).toEqual(names);
    expect(writes).toBe(2);
  });

  it('gives up when every write finds the index changed again', async () => {
    useDisk({ [INDEX]: indexText([]) });
    let other = 0;
    beforeWrite = () => files.set(INDEX, indexText([record(`theirs-${(other += 1)}`)]));
    expect(await addShow(record('mine'))).toBe(false);
    expect(other).toBe(5);
    expect(console.error).toHaveBeenCalledWith(
      'Failed to save shows index:',
      'Failed to write show index: the index changed since it was read'
    );
  });

  it('reports a failed write as false', async () => {
    useDisk();
    failWrites = true;
    expect(await addShow(record('a'))).toBe(false);
    expect(console.error).toHaveBeenCalledWith('Failed to save shows index:', 'Failed to write show index: No space left on device');
  });
});

describe('deleteShow', () => {
  const saved = record('a', { jsonUrl: '/home/u/plans/KALVERIN_data/shows/json/a.json' });

  it.each([
    ['a saved show: the record and its document go', [saved, record('b')], 'a', true, null, ['b'], false],
    ['a never saved show: only the index changes', [record('a'), record('b')], 'a', false, null, ['b'], false],
    ['a document already removed by hand', [saved], 'a', false, null, [], false],
    ['an unknown id', [saved], 'x', true, 'Show not found', ['a'], true]
  ])('%s', async (_name, shows, id, documentOnDisk, refusal, left, documentKept) => {
    useDisk({ [INDEX]: indexText(shows), ...(documentOnDisk ? { [saved.jsonUrl]: '{}' } : {}) });
    if (refusal) await expect(deleteShow(id)).rejects.toThrow(new Error(refusal));
    else await expect(deleteShow(id)).resolves.toBeUndefined();
    expect(stored().shows.map((show: ShowRecord) => show.id)).toEqual(left);
    expect(files.has(saved.jsonUrl)).toBe(documentKept);
  });

  it('keeps the document when the index cannot be written', async () => {
    useDisk({ [INDEX]: indexText([saved]), [saved.jsonUrl]: '{}' });
    failWrites = true;
    await expect(deleteShow('a')).rejects.toThrow(new Error('Failed to save changes'));
    expect(files.has(saved.jsonUrl)).toBe(true);
    expect(calls.map((call) => call.name)).not.toContain('fs.remove');
  });

  it.each([
    ['a damaged index gives the parse error', () => ({ [INDEX]: '{"shows":' }), /JSON/],
    ['a rejected read hides its text', () => ({}), /^Unknown error$/]
  ])('%s', async (_name, disk, error) => {
    useDisk(disk());
    if (!files.size) fakeShell({ read_show_index: () => Promise.reject('Failed to read show index: denied') });
    await expect(deleteShow('a')).rejects.toThrow(error);
  });
});
