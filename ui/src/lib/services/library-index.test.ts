import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installShellDouble, type ShellDouble } from '$lib/shell/testing';
import type { GdtfRevision } from './gdtf-share/records';
import { removeTrussTemplate, saveLayerTemplate, saveTrussTemplate } from './scene-library';
import { memoryStorage } from './test-support';
import { addDownloadedFixture } from './user-library/library';
import { syncUserLibrary } from './user-library/sync';

const ROOT = '/home/u/plans';
const SCENE_INDEX = `${ROOT}/KALVERIN_data/scene library/scene-library-index.json`;
const USER_INDEX = `${ROOT}/KALVERIN_data/fixture library/user-library-index.json`;
const GDTF_FOLDER = `${ROOT}/KALVERIN_data/fixture library/gdtf-files`;

const truss = (name: string) => ({ name, userData: { kalverin: { length: 2 } } });
const revision = (rid: number) => ({ rid, fixture: `Spot ${rid}`, manufacturer: 'Maker' }) as GdtfRevision;

let shell: ShellDouble;
// Answers of read_user_library that stand for a read that failed, per path.
let failedReads: Map<string, () => unknown>;
// Another window's write, run just before each of ours lands, while it returns true.
let otherWindow: (() => boolean) | null;

// The index files live in the double's file system; commands answer like the native side,
// which writes over a file only while it still holds `expectedContent` (a missing one holds "").
function install(files: Record<string, string> = {}, slowCheck?: Promise<void>) {
  shell = installShellDouble({
    files,
    commands: {
      read_user_library: ({ path }) => failedReads.get(path as string)?.() ?? { success: true, content: shell.readText(path as string) ?? null },
      write_user_library: ({ path, content, expectedContent }) => {
        if (otherWindow && !otherWindow()) otherWindow = null;
        if (expectedContent !== undefined && (shell.readText(path as string) ?? '') !== expectedContent) {
          return { success: false, error: 'Failed to write library: the library changed since it was read' };
        }
        shell.fs.write(path as string, content as string);
        return { success: true };
      },
      check_file_exists: async ({ path }) => {
        await slowCheck;
        return { exists: shell.readText(path as string) !== undefined };
      },
      parse_gdtf_file: () => ({ success: false, error: 'not a fixture' })
    }
  });
  shell.fs.dirs.add(GDTF_FOLDER);
}

const stored = (path: string) => JSON.parse(shell.readText(path)!);

beforeEach(() => {
  failedReads = new Map();
  otherWindow = null;
  vi.stubGlobal('localStorage', memoryStorage({ kalverin_settings: JSON.stringify({ dataDirectory: ROOT }) }));
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  shell?.uninstall();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const libraries = [
  { change: 'a template save', path: SCENE_INDEX, list: 'trusses', run: () => saveTrussTemplate(truss('A')) },
  { change: 'a template removal', path: SCENE_INDEX, list: 'trusses', run: () => removeTrussTemplate('A') },
  { change: 'a download', path: USER_INDEX, list: 'fixtures', run: () => addDownloadedFixture(revision(1), '/x.gdtf') },
  { change: 'a rescan', path: USER_INDEX, list: 'fixtures', run: () => syncUserLibrary() }
];

const damage = [
  { damage: 'invalid JSON', content: () => '{ "trusses": [', reason: /JSON/ },
  { damage: 'a JSON list', content: () => '[]', reason: /does not hold a JSON object/ },
  { damage: 'a list of the wrong kind', content: (list: string) => JSON.stringify({ [list]: { a: 1 } }), reason: /is not a list/ },
  { damage: 'a failed read', failedRead: () => ({ success: false, error: 'Failed to read library: Permission denied' }), reason: /Permission denied/ },
  { damage: 'a rejected read', failedRead: () => Promise.reject('Command read_user_library failed'), reason: /read_user_library failed/ }
];

describe('library index changes', () => {
  const cases = libraries.flatMap((library) => damage.map((kind) => ({ ...library, ...kind })));

  it.each(cases)('$change never writes over an index after $damage', async ({ path, list, run, content, failedRead, reason }) => {
    const before = content ? content(list) : '{"kept": true}';
    install({ [path]: before });
    if (failedRead) failedReads.set(path, failedRead);
    const result = await run();
    expect(result.success).toBe(false);
    expect(result.error).toContain(`Library file could not be read, so it was not changed: ${path} (`);
    expect(result.error).toMatch(reason);
    expect(shell.invocations('write_user_library')).toEqual([]);
    expect(shell.readText(path)).toBe(before);
  });

  it.each([
    ['scene library', SCENE_INDEX, () => saveTrussTemplate(truss('B'))],
    ['user library', USER_INDEX, () => addDownloadedFixture(revision(2), '/b.gdtf')]
  ])('%s: keeps the keys of a good file that it does not know', async (_, path, change) => {
    const extra = { futureList: [{ name: 'x' }], note: 'kept' };
    install({ [path]: JSON.stringify({ ...extra, lastUpdate: 3 }) });
    expect(await change()).toEqual({ success: true });
    expect(stored(path)).toMatchObject(extra);
  });

  it('runs changes of one index one after another, each on the latest content', async () => {
    install();
    const results = await Promise.all([
      saveTrussTemplate(truss('A')),
      saveLayerTemplate({ name: 'Rig', layers: [] }),
      saveTrussTemplate(truss('B')),
      removeTrussTemplate('A')
    ]);
    expect(results.every((result) => result.success)).toBe(true);
    expect(stored(SCENE_INDEX).trusses.map((t: { name: string }) => t.name)).toEqual(['B']);
    expect(stored(SCENE_INDEX).layerTemplates.map((t: { name: string }) => t.name)).toEqual(['Rig']);
  });

  // Another program saves a template of its own between our read and our write, once or at
  // every attempt; ours is applied again to what it wrote, or reported as not saved.
  it.each([
    ['once', 1, true],
    ['at every attempt', Infinity, false]
  ])('applies a change again over what another window wrote meanwhile (%s)', async (_, times, kept) => {
    install({ [SCENE_INDEX]: JSON.stringify({ trusses: [truss('Old')], lastUpdate: 1 }) });
    let written = 0;
    otherWindow = () => {
      const index = stored(SCENE_INDEX);
      index.trusses.push(truss(`Theirs ${++written}`));
      shell.fs.write(SCENE_INDEX, JSON.stringify(index));
      return written < times;
    };
    const result = await saveTrussTemplate(truss('Mine'));
    const names = stored(SCENE_INDEX).trusses.map((t: { name: string }) => t.name);
    if (kept) {
      expect(result).toEqual({ success: true });
      expect(names).toEqual(['Old', 'Theirs 1', 'Mine']);
    } else {
      expect(result).toEqual({ success: false, error: 'Failed to write library: the library changed since it was read' });
      expect(names).not.toContain('Mine');
      expect(names).toContain('Theirs 5');
    }
  });

  it('keeps a download that finishes during a rescan', async () => {
    let release!: () => void;
    const slowCheck = new Promise<void>((resolve) => (release = resolve));
    const one = { ...revision(1), filePath: '/a/one.gdtf', downloadedAt: 1 };
    install({ [USER_INDEX]: JSON.stringify({ fixtures: [one], lastUpdate: 1 }), '/a/one.gdtf': 'gdtf' }, slowCheck);
    const sync = syncUserLibrary();
    const download = addDownloadedFixture(revision(2), '/two.gdtf');
    release();
    expect(await sync).toMatchObject({ success: true, removedCount: 0 });
    expect(await download).toEqual({ success: true });
    expect(stored(USER_INDEX).fixtures.map((entry: { rid: number }) => entry.rid)).toEqual([1, 2]);
  });
});
