import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setTransport } from '$lib/shell';
import { fakeShell, memoryStorage, type FakeHandler } from '$lib/services/test_support';
import { FileManager, proposedFileName } from './file-manager';

const SHOWS_JSON = '/data/KALVERIN_data/shows/json';

// A disk of named texts behind the shell's file operations and a scripted save dialog.
function fakeDisk(dialogAnswer: string | null, overrides: Record<string, FakeHandler> = {}) {
  const files = new Map<string, string>();
  const calls = fakeShell({
    'dialog.save': () => dialogAnswer,
    'fs.write_text_file': ({ path, contents }) => {
      files.set(path as string, contents as string);
      return null;
    },
    'fs.rename': ({ oldPath, newPath }) => {
      files.set(newPath as string, files.get(oldPath as string)!);
      files.delete(oldPath as string);
      return null;
    },
    'fs.read_text_file': ({ path }) => {
      if (!files.has(path as string)) throw 'No such file or directory';
      return files.get(path as string);
    },
    'fs.exists': ({ path }) => files.has(path as string),
    'fs.remove': ({ path }) => {
      files.delete(path as string);
      return null;
    },
    ...overrides
  });
  return { files, calls };
}

function manager() {
  const callbacks = { onFileSaved: vi.fn(), onError: vi.fn(), onMarkDirty: vi.fn(), onFileLoaded: vi.fn() };
  return { files: new FileManager(callbacks), callbacks };
}

beforeEach(() => {
  vi.stubGlobal('localStorage', memoryStorage({ kalverin_settings: JSON.stringify({ dataDirectory: '/data' }) }));
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  setTransport(null);
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('proposedFileName', () => {
  it.each([
    ['My Show 2', 'my_show_2.json'],
    ['Stage #1  (main)', 'stage_1_main.json'],
    ['', 'show.json'],
    [undefined, 'show.json'],
    ['#!?', '.json'],
    ['Über-Bühne', 'ber-bhne.json']
  ])('%j proposes %s', (name, expected) => {
    expect(proposedFileName(name)).toBe(expected);
  });
});

describe('FileManager', () => {
  it('saves a never-saved show through the dialog in the shows folder, by way of a temporary file', async () => {
    const { files: disk, calls } = fakeDisk('/picked/rig.json');
    const { files, callbacks } = manager();
    files.markDirty();

    expect(await files.save({ name: 'My Show 2' })).toBe(true);

    const dialog = calls.find((call) => call.name === 'dialog.save')!;
    expect(dialog.args.defaultPath).toBe(`${SHOWS_JSON}/my_show_2.json`);
    expect(dialog.args.filters).toEqual([{ name: 'JSON Files', extensions: ['json'] }]);
    const written = calls.filter((call) => call.name === 'fs.write_text_file').map((call) => call.args.path);
    expect(written).toEqual([expect.stringMatching(/^\/picked\/rig\.json\.[0-9a-f-]{36}\.tmp$/)]);
    expect([...disk.keys()]).toEqual(['/picked/rig.json']);
    expect(JSON.parse(disk.get('/picked/rig.json')!)).toEqual({ name: 'My Show 2' });
    expect(disk.get('/picked/rig.json')).toBe(JSON.stringify({ name: 'My Show 2' }, null, 2));
    expect(files.getCurrentFile()).toEqual({ path: '/picked/rig.json', name: 'rig.json', isDirty: false });
    expect(callbacks.onFileSaved).toHaveBeenCalledWith('rig.json');
  });

  it('keeps the flag and no path when the dialog is cancelled', async () => {
    const { calls } = fakeDisk(null);
    const { files, callbacks } = manager();
    files.markDirty();

    expect(await files.save({ name: 'x' })).toBe(false);
    expect(files.getCurrentFile()).toEqual({ path: null, name: null, isDirty: true });
    expect(calls.some((call) => call.name === 'fs.write_text_file')).toBe(false);
    expect(callbacks.onError).not.toHaveBeenCalled();
  });

  it.each([
    ['the write', 'fs.write_text_file'],
    ['the rename', 'fs.rename']
  ])('after a failure of %s the old file, the flag and the path stay', async (_, failing) => {
    const { files: disk } = fakeDisk('/shows/a.json', {
      [failing]: () => {
        throw 'No space left on device';
      }
    });
    disk.set('/shows/a.json', '{"name":"old"}');
    const { files, callbacks } = manager();
    await files.loadFromJSON('/shows/a.json');
    files.markDirty();

    expect(await files.save({ name: 'new' })).toBe(false);
    expect(disk.get('/shows/a.json')).toBe('{"name":"old"}');
    expect([...disk.keys()]).toEqual(['/shows/a.json']);
    expect(files.getCurrentFile()).toEqual({ path: '/shows/a.json', name: 'a.json', isDirty: true });
    expect(callbacks.onError).toHaveBeenCalledWith('No space left on device', 'save');
    expect(callbacks.onFileSaved).not.toHaveBeenCalled();
  });

  it('gives two saves of one show at once temporary files of their own', async () => {
    const { files: disk, calls } = fakeDisk(null);
    disk.set('/shows/a.json', '{"name":"old"}');
    const { files } = manager();
    await files.loadFromJSON('/shows/a.json');

    expect(await Promise.all([files.save({ name: 'first' }), files.save({ name: 'second' })])).toEqual([true, true]);
    const temporaries = calls.filter((call) => call.name === 'fs.write_text_file').map((call) => call.args.path);
    expect(new Set(temporaries).size).toBe(2);
    expect([...disk.keys()]).toEqual(['/shows/a.json']);
    expect(JSON.parse(disk.get('/shows/a.json')!).name).toBe('second');
  });

  it('writes a copy without making it the current file until told to', async () => {
    const { files: disk } = fakeDisk('/shows/copy.json');
    disk.set('/shows/a.json', '{"name":"A"}');
    const { files } = manager();
    await files.loadFromJSON('/shows/a.json');
    files.markDirty();

    expect(await files.saveCopy({ name: 'A copy' })).toBe('/shows/copy.json');
    expect(files.getCurrentFile()).toEqual({ path: '/shows/a.json', name: 'a.json', isDirty: true });
    files.useFile('/shows/copy.json');
    expect(files.getCurrentFile()).toEqual({ path: '/shows/copy.json', name: 'copy.json', isDirty: false });
  });

  it.each([
    ['a missing file', '/shows/gone.json', undefined],
    ['broken JSON', '/shows/broken.json', '{"name":'],
    ['no path', '', undefined]
  ])('a load of %s reports loadFromJSON and changes nothing', async (_, path, text) => {
    const { files: disk } = fakeDisk(null);
    if (text !== undefined) disk.set(path, text);
    const { files, callbacks } = manager();

    expect(await files.loadFromJSON(path)).toBeNull();
    expect(callbacks.onError).toHaveBeenCalledWith(expect.anything(), 'loadFromJSON');
    expect(files.getCurrentFile()).toEqual({ path: null, name: null, isDirty: false });
  });

  it('tells the listeners at every markDirty and never at markClean', () => {
    const { files, callbacks } = manager();
    files.markDirty();
    files.markDirty();
    files.markClean();
    expect(callbacks.onMarkDirty).toHaveBeenCalledTimes(2);
    expect(files.hasUnsavedChanges()).toBe(false);
  });
});
