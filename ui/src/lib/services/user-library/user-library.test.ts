import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installShellDouble, type ShellDouble } from '$lib/shell/testing';
import type { GdtfRevision } from '../gdtf-share/records';
import { memoryStorage } from '../test-support';
import { filterLibrary, formatLibrarySize, syncReport } from './display';
import { addDownloadedFixture, getLibraryManufacturers, readUserLibrary } from './library';
import type { UserLibrary, UserLibraryEntry } from './records';
import { fileStem, localRid, mergeLibraryEntry, normalizeLibraryPath } from './scan';
import { syncUserLibrary } from './sync';

const ROOT = '/home/u/data';
const LIBRARY = `${ROOT}/KALVERIN_data/fixture library`;
const INDEX = `${LIBRARY}/user-library-index.json`;
const GDTF = `${LIBRARY}/gdtf-files`;

// What parse_gdtf_file answers per path: a simplified document, or a failure.
let documents: Record<string, object | null> = {};
let shell: ShellDouble;

function install(files: Record<string, string> = {}) {
  shell = installShellDouble({
    files,
    commands: {
      read_user_library: ({ path }) => ({ success: true, content: shell.readText(path as string) ?? null }),
      write_user_library: ({ path, content }) => {
        shell.fs.write(path as string, content as string);
        return { success: true };
      },
      // A file system that takes either separator; letter case counts, as on Linux.
      check_file_exists: ({ path }) => ({
        exists: [...shell.fs.files.keys()].some((file) => normalizeLibraryPath(file) === normalizeLibraryPath(path as string))
      }),
      parse_gdtf_file: ({ path }) => {
        const document = documents[path as string];
        return document ? { success: true, data: JSON.stringify(document) } : { success: false, error: 'bad archive' };
      }
    }
  });
}

const stored = (): UserLibrary => JSON.parse(shell.readText(INDEX)!);

const doc = (name: string, manufacturer: string, modes: object[] = [{ name: 'Std', channelCount: 12 }]) => ({
  dataVersion: '1.1',
  fixtureType: { name, manufacturer, dmxModes: { dmxModes: modes } }
});

const revision = (rid: number, extra: Partial<GdtfRevision> = {}): GdtfRevision => ({
  rid,
  fixture: 'Spot',
  manufacturer: 'Maker',
  revision: 'Rev 2',
  creationDate: 1700000000,
  lastModified: 1700000100,
  uploader: 'Manuf.',
  rating: '4.5',
  version: '1.1',
  creator: 'Someone',
  uuid: 'u-1',
  filesize: 99,
  modes: [{ name: 'Online', dmxfootprint: 3 }],
  ...extra
});

beforeEach(() => {
  documents = {};
  vi.stubGlobal('localStorage', memoryStorage({ kalverin_settings: JSON.stringify({ dataDirectory: ROOT }) }));
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  shell?.uninstall();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('loading and downloads', () => {
  it.each([
    ['no index file', {}, null],
    ['an index that is not JSON', { [INDEX]: '{oops' }, /^The fixture library could not be read: .+user-library-index\.json \(.*JSON.*\)$/]
  ])('reads %s as the empty library', async (_, files, problem) => {
    install(files);
    const read = await readUserLibrary();
    expect(read.library).toEqual({ fixtures: [], lastUpdate: 0 });
    if (problem === null) expect(read.problem).toBeNull();
    else expect(read.problem).toMatch(problem);
  });

  it('answers without a data folder and writes nothing', async () => {
    vi.stubGlobal('localStorage', memoryStorage());
    install();
    expect(await readUserLibrary()).toEqual({ library: { fixtures: [], lastUpdate: 0 }, problem: null });
    expect(await addDownloadedFixture(revision(1), '/x.gdtf')).toEqual({ success: false, error: 'Chemin de bibliothèque non configuré' });
    expect(await syncUserLibrary()).toEqual({
      success: false,
      addedCount: 0,
      removedCount: 0,
      skippedCount: 0,
      error: 'Fixture library path is not configured'
    });
    expect(shell.invocations('write_user_library')).toEqual([]);
  });

  it('keeps one entry per revision at its place, with the new path and time, in two-space JSON', async () => {
    install();
    await addDownloadedFixture(revision(1), '/a/one.gdtf');
    await addDownloadedFixture(revision(2), '/a/two.gdtf');
    const first = stored().fixtures[0].downloadedAt;
    vi.spyOn(Date, 'now').mockReturnValue(first + 5000);
    expect(await addDownloadedFixture(revision(1), '/b/one.gdtf')).toEqual({ success: true });
    const library = stored();
    expect(library.fixtures.map((entry) => [entry.rid, entry.filePath])).toEqual([
      [1, '/b/one.gdtf'],
      [2, '/a/two.gdtf']
    ]);
    expect(Object.keys(library.fixtures[0]).slice(-2)).toEqual(['filePath', 'downloadedAt']);
    expect(library.fixtures[0].downloadedAt).toBe(first + 5000);
    expect(library.lastUpdate).toBe(first + 5000);
    expect(shell.readText(INDEX)).toContain('\n  "fixtures": [');
  });

  it('passes a failed write up', async () => {
    install();
    shell.uninstall();
    shell = installShellDouble({
      commands: {
        read_user_library: () => ({ success: true, content: null }),
        write_user_library: () => ({ success: false, error: 'Failed to write library: disk full' })
      }
    });
    expect(await addDownloadedFixture(revision(1), '/x')).toEqual({ success: false, error: 'Failed to write library: disk full' });
  });
});

describe('syncUserLibrary', () => {
  it('writes an empty folder and an empty index with a new time', async () => {
    install();
    shell.fs.dirs.add(LIBRARY).add(GDTF);
    const result = await syncUserLibrary();
    expect(result).toEqual({ success: true, addedCount: 0, removedCount: 0, skippedCount: 0 });
    expect(stored().lastUpdate).toBeGreaterThan(0);
    expect(syncReport(result)).toEqual({ variant: 'success', message: 'Library sync complete' });
  });

  it('drops gone files, refreshes downloaded files from disk and adds new ones', async () => {
    const downloaded = `${GDTF}/Maker_Spot.gdtf`;
    const local = `${GDTF}/sub/Local.GDTF`;
    install({
      [downloaded]: 'x'.repeat(2048),
      [local]: 'abc',
      [`${GDTF}/sub/old.gdtf.bak`]: 'ignored',
      [`${GDTF}/broken.gdtf`]: 'zz'
    });
    documents[downloaded] = doc(' Spot XL ', 'Maker Inc', []);
    documents[local] = doc('  ', ' ', [{ name: ' ' }]);
    await addDownloadedFixture(revision(7), downloaded);
    await addDownloadedFixture(revision(8), '/gone/file.gdtf');
    // The stored path of the downloaded file differs only in separators.
    const library = stored();
    library.fixtures[0].filePath = downloaded.replace(/\//g, '\\');
    shell.fs.write(INDEX, JSON.stringify(library));
    const downloadedAt = library.fixtures[0].downloadedAt;

    const result = await syncUserLibrary();
    expect(result).toEqual({ success: true, addedCount: 1, removedCount: 1, skippedCount: 1 });
    expect(syncReport(result)).toEqual({ variant: 'info', message: 'Library sync complete: 1 fixture added, 1 fixture removed, 1 file skipped' });
    const [kept, added] = stored().fixtures;
    expect(stored().fixtures).toHaveLength(2);
    expect(kept).toEqual({
      rid: 7,
      fixture: 'Spot XL',
      manufacturer: 'Maker Inc',
      revision: 'Rev 2',
      creationDate: 1700000000,
      lastModified: 1700000100,
      uploader: 'Manuf.',
      rating: '4.5',
      version: '1.1',
      creator: 'Someone',
      uuid: 'u-1',
      filesize: 2048,
      modes: [{ name: 'Online', dmxfootprint: 3 }],
      filePath: downloaded,
      downloadedAt
    });
    expect(added).toEqual({
      rid: localRid(local),
      fixture: 'Local',
      manufacturer: 'Unknown',
      revision: 'Local',
      uploader: 'Local',
      rating: '0',
      version: '1.1',
      filesize: 3,
      modes: [{ name: 'Mode 1', dmxfootprint: 0 }],
      filePath: local,
      downloadedAt: added.downloadedAt
    });
  });

  // Once matched in lower case, two such files collapsed into one entry.
  it('keeps two files whose names differ only in letter case as two entries', async () => {
    const [upper, lower] = [`${GDTF}/Spot.gdtf`, `${GDTF}/spot.gdtf`];
    install({ [upper]: 'aa', [lower]: 'bbb' });
    documents[upper] = doc('Spot', 'Maker');
    documents[lower] = doc('Spot Mk2', 'Maker');
    expect(await syncUserLibrary()).toEqual({ success: true, addedCount: 2, removedCount: 0, skippedCount: 0 });
    expect(stored().fixtures.map((entry) => [entry.filePath, entry.fixture])).toEqual([
      [upper, 'Spot'],
      [lower, 'Spot Mk2']
    ]);
    expect(await syncUserLibrary()).toEqual({ success: true, addedCount: 0, removedCount: 0, skippedCount: 0 });
    expect(stored().fixtures).toHaveLength(2);
  });

  it('fails without saving when a command rejects', async () => {
    install({ [INDEX]: JSON.stringify({ fixtures: [{ ...revision(1), filePath: '/x', downloadedAt: 1 }], lastUpdate: 5 }) });
    shell.uninstall();
    const before = shell.readText(INDEX);
    shell = installShellDouble({
      commands: {
        read_user_library: () => ({ success: true, content: before }),
        check_file_exists: () => {
          throw 'checker down';
        }
      }
    });
    expect(await syncUserLibrary()).toEqual({ success: false, addedCount: 0, removedCount: 0, skippedCount: 0, error: 'checker down' });
    expect(shell.invocations('write_user_library')).toEqual([]);
  });
});

describe('entry helpers', () => {
  it.each([
    ['abc', -96354],
    ['', -1],
    ['/home/u/a.gdtf', localRid('/home/u/a.gdtf')]
  ])('localRid(%s) = %i', (path, rid) => {
    expect(localRid(path)).toBe(rid);
    expect(rid).toBeLessThan(0);
  });

  it('keeps the modes of an existing entry when the file has none, and none without one', () => {
    const scan = { filePath: '/f/x.gdtf', fileSize: 1, fixtureName: 'X', manufacturer: 'M', dataVersion: '1.2', modes: [] };
    const existing = { ...revision(3), filePath: '/f/x.gdtf', downloadedAt: 9 } as UserLibraryEntry;
    expect(mergeLibraryEntry(existing, scan, 1).modes).toEqual(existing.modes);
    expect(mergeLibraryEntry({ ...existing, rating: null as unknown as string }, scan, 1).rating).toBe('0');
    expect('modes' in mergeLibraryEntry(undefined, scan, 1)).toBe(false);
    expect(fileStem('/a/b.c/name.v2.gdtf')).toBe('name.v2');
  });

  it('filters by manufacturer exactly and searches in lower case', () => {
    const entries = [
      { ...revision(1, { manufacturer: 'abc lighting', fixture: 'Wash' }), filePath: '', downloadedAt: 0 },
      { ...revision(2, { manufacturer: 'Zeta', fixture: 'ABC beam' }), filePath: '', downloadedAt: 0 },
      { ...revision(3, { manufacturer: 'Beta', fixture: 'Par' }), filePath: '', downloadedAt: 0 }
    ];
    expect(filterLibrary(entries, 'ABC', 'all').map((entry) => entry.rid)).toEqual([1, 2]);
    expect(filterLibrary(entries, '', 'Abc lighting')).toEqual([]);
    expect(filterLibrary(entries, 'rev 2', 'Beta').map((entry) => entry.rid)).toEqual([3]);
    expect(getLibraryManufacturers({ fixtures: entries, lastUpdate: 0 })).toEqual(['Beta', 'Zeta', 'abc lighting']);
  });

  it.each([
    [1023, '1023 B'],
    [1536, '1.5 KB'],
    [3 * 1024 * 1024, '3.0 MB'],
    [undefined, '0 B']
  ])('shows %s bytes as %s', (bytes, text) => expect(formatLibrarySize(bytes)).toBe(text));

  it.each([
    [{ addedCount: 2, removedCount: 0, skippedCount: 1 }, 'info', 'Library sync complete: 2 fixtures added, 1 file skipped'],
    [{ addedCount: 1, removedCount: 3, skippedCount: 0 }, 'success', 'Library sync complete: 1 fixture added, 3 fixtures removed'],
    [{ addedCount: 0, removedCount: 0, skippedCount: 2 }, 'info', 'Library sync complete: 2 files skipped']
  ])('reports %j', (counts, variant, message) => expect(syncReport({ success: true, ...counts })).toEqual({ variant, message }));
});
