import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installShellDouble, type ShellDouble } from '$lib/shell/testing';
import { SETTINGS_KEY } from './settings';
import { isOwnTemporaryName, removeStaleTemporaryFiles, temporaryPathFor } from './temporary-files';
import { memoryStorage } from './test_support';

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
    [`picture.png.${UUID}.tmp`, false]
  ])('%s is ours: %s', (name, ours) => {
    expect(isOwnTemporaryName(name)).toBe(ours);
  });

  it('removes the stale ones of our naming from the document folders and leaves everything else', async () => {
    const hour = 3_600_000;
    plant({
      [`${DATA}/shows/shows-index.json`]: hour,
      [`${DATA}/shows/shows-index.json.4242-0.tmp`]: hour,
      [`${DATA}/shows/json/rig.json`]: hour,
      [`${DATA}/shows/json/rig.json.tmp`]: hour,
      [`${DATA}/shows/json/rig.json.${UUID}.tmp`]: 2 * 60_000,
      [`${DATA}/shows/json/other.json.${UUID}.tmp`]: 10_000,
      [`${DATA}/shows/json/notes.tmp`]: hour,
      [`${DATA}/settings/fixture-anchors.json.17-3.tmp`]: hour,
      [`${DATA}/scene library/scene-library-index.json.9-0.tmp`]: hour,
      [`${DATA}/3d files/truss.glb.json.tmp`]: hour
    });
    const removed = await removeStaleTemporaryFiles(NOW);
    expect(removed.sort()).toEqual(
      [
        `${DATA}/shows/shows-index.json.4242-0.tmp`,
        `${DATA}/shows/json/rig.json.tmp`,
        `${DATA}/shows/json/rig.json.${UUID}.tmp`,
        `${DATA}/settings/fixture-anchors.json.17-3.tmp`,
        `${DATA}/scene library/scene-library-index.json.9-0.tmp`
      ].sort()
    );
    expect([...shell.fs.files.keys()].sort()).toEqual(
      [
        `${DATA}/shows/shows-index.json`,
        `${DATA}/shows/json/rig.json`,
        `${DATA}/shows/json/other.json.${UUID}.tmp`,
        `${DATA}/shows/json/notes.tmp`,
        `${DATA}/3d files/truss.glb.json.tmp`
      ].sort()
    );
    // The fixture library folder does not exist here: told, and the others are still cleared.
    expect(console.warn).toHaveBeenCalledWith('[temporaryFiles] not cleared:', `${DATA}/fixture library`, expect.any(String));
  });

  it('does nothing without a data folder', async () => {
    vi.stubGlobal('localStorage', memoryStorage());
    expect(await removeStaleTemporaryFiles(NOW)).toEqual([]);
    expect(shell.messages).toEqual([]);
  });
});
