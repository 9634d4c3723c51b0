import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installShellDouble, type ShellDouble } from '$lib/shell/testing';
import { memoryStorage } from '$lib/services/test-support';
import { FileManager, proposedFileName } from './file-manager.svelte';

const SHOWS_JSON = '/data/KALVERIN_data/shows/json';
const RIG = '/shows/rig.json';

let shell: ShellDouble;

// A disk behind the shell's file operations, with a scripted save dialog.
function disk(dialogAnswer: string | null = null) {
  shell = installShellDouble({ dialogs: { save: dialogAnswer } });
  shell.fs.dirs.add('/shows');
  shell.fs.dirs.add('/picked');
}

// From now on one file operation rejects as a full disk would.
function failing(operation: string) {
  const run = shell.fs.run.bind(shell.fs);
  vi.spyOn(shell.fs, 'run').mockImplementation((name, args) => {
    if (name === operation) throw new Error('No space left on device');
    return run(name, args);
  });
}

// Runs `meanwhile` once, as the first piece of the next document reaches its temporary file.
function whileWriting(meanwhile: () => void) {
  const run = shell.fs.run.bind(shell.fs);
  let pending: (() => void) | null = meanwhile;
  vi.spyOn(shell.fs, 'run').mockImplementation((name, args) => {
    const answer = run(name, args);
    if (name === 'write_file' && pending) {
      pending();
      pending = null;
    }
    return answer;
  });
}

const ops = (name: string) => shell.messages.flatMap((m) => (m.kind === 'plugin' && m.op === `fs.${name}` ? [m.args] : []));
const onDisk = () => [...shell.fs.files.keys()].sort();

function manager() {
  const callbacks = { onFileSaved: vi.fn(), onError: vi.fn(), onMarkDirty: vi.fn(), onFileLoaded: vi.fn() };
  return { files: new FileManager(callbacks), callbacks };
}

async function loaded(text = '{"name":"loaded"}') {
  shell.fs.write(RIG, text);
  const made = manager();
  await made.files.loadFromJSON(RIG);
  made.files.markDirty();
  return made;
}

beforeEach(() => {
  vi.stubGlobal('localStorage', memoryStorage({ kalverin_settings: JSON.stringify({ dataDirectory: '/data' }) }));
  vi.stubGlobal('sessionStorage', memoryStorage());
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  shell?.uninstall();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('proposedFileName', () => {
  it.each([
    ['My Show 2', undefined, 'my_show_2.json'],
    ['Stage #1  (main)', undefined, 'stage_1_main.json'],
    ['', undefined, 'show.json'],
    [undefined, undefined, 'show.json'],
    ['Über-Bühne', undefined, 'ber-bhne.json'],
    ['日本', '3f2a-B7', 'show-3f2a-b7.json'],
    ['東京 2', 'c1', 'show-c1.json'],
    ['#!?', undefined, 'show.json'],
    ['2024', 'c1', 'show-c1.json']
  ])('%j (id %j) proposes %s', (name, id, expected) => {
    expect(proposedFileName(name, id)).toBe(expected);
  });
});

describe('FileManager', () => {
  it('saves a never-saved show through the dialog in the shows folder, by way of a temporary file', async () => {
    disk('/picked/rig.json');
    const { files, callbacks } = manager();
    files.markDirty();
    const document = { name: 'My Show 2', objects: [{ id: 'a', position: [1, 2, 3] }] };

    expect(await files.save(document)).toBe('written');

    expect(shell.dialogCalls[0].args).toMatchObject({
      defaultPath: `${SHOWS_JSON}/my_show_2.json`,
      filters: [{ name: 'JSON Files', extensions: ['json'] }]
    });
    const temporaries = new Set(ops('write_file').map((args) => args.path));
    expect([...temporaries]).toEqual([expect.stringMatching(/^\/picked\/rig\.json\.[0-9a-f-]{36}\.tmp$/)]);
    expect(onDisk()).toEqual(['/picked/rig.json']);
    expect(shell.readText('/picked/rig.json')).toBe(JSON.stringify(document, null, 2));
    expect(files.getCurrentFile()).toEqual({ path: '/picked/rig.json', name: 'rig.json', isDirty: false });
    expect(callbacks.onFileSaved).toHaveBeenCalledWith('rig.json');
  });

  it('keeps the flag and no path when the dialog is cancelled', async () => {
    disk(null);
    const { files, callbacks } = manager();
    files.markDirty();

    expect(await files.save({ name: 'x' })).toBe('not-written');
    expect(files.getCurrentFile()).toEqual({ path: null, name: null, isDirty: true });
    expect(ops('write_file')).toEqual([]);
    expect(callbacks.onError).not.toHaveBeenCalled();
  });

  it.each(['write_file', 'stat', 'rename'])('after a failure of fs.%s the old file, the flag and the path stay', async (operation) => {
    disk();
    const { files, callbacks } = await loaded();
    failing(operation);

    expect(await files.save({ name: 'new' })).toBe('not-written');
    expect(shell.readText(RIG)).toBe('{"name":"loaded"}');
    expect(onDisk()).toEqual([RIG]);
    expect(files.getCurrentFile()).toEqual({ path: RIG, name: 'rig.json', isDirty: true });
    expect(callbacks.onError).toHaveBeenCalledWith(expect.anything(), 'save');
    expect(callbacks.onFileSaved).not.toHaveBeenCalled();
  });

  // What another window or program did to the file after this editor loaded it, before the
  // save (nothing is written) or while the document was being written (it is not renamed over).
  it.each([
    ['written in place', 'before', 'file-changed', () => shell.fs.write(RIG, 'theirs')],
    ['written in place', 'during', 'file-changed', () => shell.fs.write(RIG, 'theirs')],
    ['replaced by a rename', 'during', 'file-changed', () => {
      shell.fs.write('/shows/other', 'theirs');
      shell.fs.run('rename', { oldPath: '/shows/other', newPath: RIG });
    }],
    ['removed', 'before', 'written', () => shell.fs.files.delete(RIG)],
    ['left alone', 'before', 'written', () => undefined]
  ])('a file %s %s the save: %s', async (_, when, outcome, change) => {
    disk();
    const { files, callbacks } = await loaded();
    if (when === 'before') change();
    else whileWriting(change);

    expect(await files.save({ name: 'mine' })).toBe(outcome);
    expect(onDisk()).toEqual(outcome === 'written' || shell.readText(RIG) !== undefined ? [RIG] : []);
    expect(callbacks.onError).not.toHaveBeenCalled();
    if (outcome === 'written') {
      expect(JSON.parse(shell.readText(RIG)!).name).toBe('mine');
      return;
    }
    expect(shell.readText(RIG)).toBe('theirs');
    if (when === 'before') expect(ops('write_file')).toEqual([]);
    expect(files.hasUnsavedChanges()).toBe(true);
    expect(await files.save({ name: 'mine' }, { overwrite: true })).toBe('written');
    expect(JSON.parse(shell.readText(RIG)!).name).toBe('mine');
    expect(await files.save({ name: 'again' })).toBe('written');
  });

  it('gives two saves of one show at once temporary files of their own', async () => {
    disk();
    const { files } = await loaded();

    const outcomes = await Promise.all([files.save({ name: 'first' }), files.save({ name: 'second' })]);
    expect(outcomes).toContain('written');
    const temporaries = new Set(ops('write_file').map((args) => args.path));
    expect(temporaries.size).toBe(2);
    expect(onDisk()).toEqual([RIG]);
  });

  it('writes a copy without making it the current file until told to', async () => {
    disk('/shows/copy.json');
    const { files } = await loaded();

    expect(await files.saveCopy({ name: 'A copy' })).toBe('/shows/copy.json');
    expect(files.getCurrentFile()).toEqual({ path: RIG, name: 'rig.json', isDirty: true });
    files.useFile('/shows/copy.json');
    expect(files.getCurrentFile()).toEqual({ path: '/shows/copy.json', name: 'copy.json', isDirty: false });
    expect(await files.save({ name: 'A copy, again' })).toBe('written');
  });

  it.each([
    ['a missing file', '/shows/gone.json', undefined],
    ['broken JSON', '/shows/broken.json', '{"name":'],
    ['no path', '', undefined]
  ])('a load of %s reports loadFromJSON and changes nothing', async (_, path, text) => {
    disk();
    if (text !== undefined) shell.fs.write(path, text);
    const { files, callbacks } = manager();

    expect(await files.loadFromJSON(path)).toBeNull();
    expect(callbacks.onError).toHaveBeenCalledWith(expect.anything(), 'loadFromJSON');
    expect(files.getCurrentFile()).toEqual({ path: null, name: null, isDirty: false });
  });

  it('tells the listeners at every markDirty and never at markClean', () => {
    disk();
    const { files, callbacks } = manager();
    files.markDirty();
    files.markDirty();
    files.markClean();
    expect(callbacks.onMarkDirty).toHaveBeenCalledTimes(2);
    expect(files.hasUnsavedChanges()).toBe(false);
  });
});
