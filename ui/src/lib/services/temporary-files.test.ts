import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installShellDouble, type ShellDouble } from '$lib/shell/testing';
import { SETTINGS_KEY } from './settings';
import { isOwnTemporaryName, leftoverCutoff, removeLeftoverTemporaryFiles, RUN_STARTED_KEY, temporaryPathFor } from './temporary-files';
import { memoryStorage } from './test-support';

const DATA = '/home/u/plans/KALVERIN_data';
const NOW = Date.parse('2025-03-01T12:00:00Z');
const UUID = '0b6f2a4e-3c1d-4e5f-8a9b-1c2d3e4f5a6b';

let shell: ShellDouble;

// Files written `ageMs` before now.
function plant(files: Record<string, number>) {
  for (const [path, ageMs] of Object.entries(files)) {
    shell.fs.write(path, 'x');
    shell.fs.files.get(path)!.mtime = NOW - ageMs;
  }
}

beforeEach(() => {
  vi.stubGlobal('localStorage', memoryStorage({ [SETTINGS_KEY]: '{"dataDirectory":"/home/u/plans"}' }));
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  shell = installShellDouble();
});
afterEach(() => {
  shell.uninstall();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('temporary files', () => {
  it('names each write of a document apart, in a naming of its own', () => {
    const first = temporaryPathFor('/s/a.json');
    expect(first).not.toBe(temporaryPathFor('/s/a.json'));
    expect(isOwnTemporaryName(first.slice(3))).toBe(true);
  });

  it.each([
    ['shows-index.json.4242-0.tmp', true],
    [`show.json.${UUID}.tmp`, true],
    ['show.json.tmp', true],
    ['show.json', false],
    ['notes.tmp', false],
    ['photo.2024-05.tmp', false],
    [`Rig.mvr.${UUID}.tmp`, true],
    ['Rig.mvr.tmp', true],
    [`truss.3ds.${UUID}.tmp`, true],
    ['abc.meshcache.tmp', true],
    ['abc.meshcache.17-3.tmp', true],
    ['Rig.mvr.bak.tmp', false]
  ])('%s is ours: %s', (name, ours) => {
    expect(isOwnTemporaryName(name)).toBe(ours);
  });

  it('counts as left over what was written before the first page of the run, later what is over an hour old', () => {
    const session = memoryStorage();
    vi.stubGlobal('sessionStorage', session);
    expect(leftoverCutoff(NOW)).toBe(performance.timeOrigin);
    expect(session.getItem(RUN_STARTED_KEY)).toBe(String(performance.timeOrigin));
    expect(leftoverCutoff(NOW)).toBe(NOW - 3_600_000);
  });

  it('removes the stale ones of our naming from the folders we write into and leaves everything else', async () => {
    const stale = 2 * 3_600_000;
    const fresh = 10 * 60_000;
    plant({
      [`${DATA}/shows/shows-index.json`]: stale,
      [`${DATA}/shows/shows-index.json.4242-0.tmp`]: stale,
      [`${DATA}/shows/json/rig.json`]: stale,
      [`${DATA}/shows/json/rig.json.tmp`]: stale,
      [`${DATA}/shows/json/rig.json.${UUID}.tmp`]: stale,
      [`${DATA}/shows/json/other.json.${UUID}.tmp`]: fresh,
      [`${DATA}/shows/json/notes.tmp`]: stale,
      [`${DATA}/shows/MVR/Rig.mvr.tmp`]: stale,
      [`${DATA}/shows/MVR/Rig.mvr.${UUID}.tmp`]: stale,
      [`${DATA}/settings/fixture-anchors.json.17-3.tmp`]: stale,
      [`${DATA}/scene library/scene-library-index.json.9-0.tmp`]: stale,
      [`${DATA}/fixture library/gdtf-files/Spot.gdtf.${UUID}.tmp`]: stale,
      [`${DATA}/3d files/truss.3ds.${UUID}.tmp`]: stale,
      [`${DATA}/3d files/truss.3ds.${UUID}.tmp.glb`]: stale,
      [`${DATA}/cache/mesh/abc.meshcache.tmp`]: stale,
      [`${DATA}/rig.json.tmp`]: stale
    });
    const removed = await removeLeftoverTemporaryFiles(NOW - 3_600_000);
    expect(removed.sort()).toEqual(
      [
        `${DATA}/shows/shows-index.json.4242-0.tmp`,
        `${DATA}/shows/json/rig.json.tmp`,
        `${DATA}/shows/json/rig.json.${UUID}.tmp`,
        `${DATA}/shows/MVR/Rig.mvr.tmp`,
        `${DATA}/shows/MVR/Rig.mvr.${UUID}.tmp`,
        `${DATA}/settings/fixture-anchors.json.17-3.tmp`,
        `${DATA}/scene library/scene-library-index.json.9-0.tmp`,
        `${DATA}/fixture library/gdtf-files/Spot.gdtf.${UUID}.tmp`,
        `${DATA}/3d files/truss.3ds.${UUID}.tmp`,
        `${DATA}/cache/mesh/abc.meshcache.tmp`
      ].sort()
    );
    expect([...shell.fs.files.keys()].sort()).toEqual(
      [
        `${DATA}/shows/shows-index.json`,
        `${DATA}/shows/json/rig.json`,
        `${DATA}/shows/json/other.json.${UUID}.tmp`,
        `${DATA}/shows/json/notes.tmp`,
        `${DATA}/3d files/truss.3ds.${UUID}.tmp.glb`,
        `${DATA}/rig.json.tmp`
      ].sort()
    );
    // The exports folder does not exist here: told, and the others are still cleared.
    expect(console.warn).toHaveBeenCalledWith('[temporaryFiles] not cleared:', `${DATA}/exports`, expect.any(String));
  });

  it('does nothing without a data folder', async () => {
    vi.stubGlobal('localStorage', memoryStorage());
    expect(await removeLeftoverTemporaryFiles(NOW)).toEqual([]);
    expect(shell.messages).toEqual([]);
  });
});
