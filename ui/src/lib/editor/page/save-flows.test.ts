import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { notifications, toastButtons } from '$lib/services/notifications.svelte';
import { createShowRecord, type ShowRecord } from '$lib/services/show-index';
import { memoryStorage } from '$lib/services/test-support';
import { installShellDouble, type ShellDouble } from '$lib/shell/testing';
import { SceneManager } from '../core';
import { installFakeDom } from '../testing/fake-dom';
import type { ChangedFileChoice } from './changed-file-question.svelte';
import { createSaveFlows, fileFailureText, SAVING_DISABLED, type EditorPageState } from './save-flows';

const INDEX = '/data/KALVERIN_data/shows/shows-index.json';

interface World {
  shell: ShellDouble;
  // The files of the double, as texts.
  disk: { get(path: string): string | undefined; set(path: string, text: string): void; has(path: string): boolean; delete(path: string): void; keys(): IterableIterator<string> };
  dialogAnswers: (string | null)[];
  indexWorks: boolean;
  dialogs: number;
  // Runs once, while the next file is being written.
  duringWrite: (() => void) | null;
}

// The file plug-in of the double, the show index commands over its files and a scripted save dialog.
function fakeNative(): World {
  const world = { dialogAnswers: [], indexWorks: true, dialogs: 0, duringWrite: null } as unknown as World;
  const shell = installShellDouble({
    dialogs: {
      save: () => {
        world.dialogs += 1;
        return world.dialogAnswers.shift() ?? null;
      }
    },
    commands: {
      read_show_index: () => shell.readText(INDEX) ?? '',
      write_show_index: ({ content }) => {
        if (!world.indexWorks) throw 'Failed to write show index: Permission denied';
        shell.fs.write(INDEX, content as string);
        return null;
      }
    }
  });
  for (const folder of ['/shows', '/data/KALVERIN_data/shows/json']) shell.fs.dirs.add(folder);
  const run = shell.fs.run.bind(shell.fs);
  vi.spyOn(shell.fs, 'run').mockImplementation((name, args) => {
    const answer = run(name, args);
    const during = name === 'write_file' ? world.duringWrite : null;
    world.duringWrite = null;
    during?.();
    return answer;
  });
  world.shell = shell;
  world.disk = {
    get: (path) => shell.readText(path),
    set: (path, text) => shell.fs.write(path, text),
    has: (path) => shell.fs.files.has(path),
    delete: (path) => void shell.fs.files.delete(path),
    keys: () => shell.fs.files.keys()
  };
  return world;
}

let world: World | null = null;

const indexed = (world: World): ShowRecord[] => JSON.parse(world.disk.get(INDEX) ?? '{"shows":[]}').shows;
const lastToast = () => notifications.toasts.at(-1)!;

// One editor page on the world's disk; `opened` has it load its record's file as the editor does.
function pageOn(world: World, record: ShowRecord, options: { loadError?: string; listed?: boolean } = {}) {
  const dom = installFakeDom();
  const sceneManager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
  let modalOpen = false;
  let listed = options.listed ?? true;
  const loaded: string[] = [];
  const asked: string[] = [];
  const answers: (ChangedFileChoice | null)[] = [];
  const page: EditorPageState = {
    sceneManager: () => sceneManager,
    record: () => record,
    isListed: () => listed,
    markListed: () => (listed = true),
    loadError: () => options.loadError ?? null,
    busy: () => false,
    openSaveAsModal: () => (modalOpen = true),
    isSaveAsModalOpen: () => modalOpen,
    askAboutChangedFile: async (fileName) => {
      asked.push(fileName);
      return answers.shift() ?? null;
    },
    loadPage: (url) => void loaded.push(url),
    letThrough: () => void loaded.push('let through')
  };
  const change = () => sceneManager.files.markDirty();
  return {
    world,
    record,
    sceneManager,
    flows: createSaveFlows(page),
    loaded,
    asked,
    answers,
    change,
    unsaved: () => sceneManager.hasUnsavedChanges(),
    modalOpen: () => modalOpen,
    listed: () => listed
  };
}

function editor(options: { jsonUrl?: string; loadError?: string } = {}) {
  world = fakeNative();
  const record = { ...createShowRecord('Main Rig', ''), jsonUrl: options.jsonUrl ?? '' };
  world.disk.set(INDEX, JSON.stringify({ shows: [record], lastUpdate: 0 }));
  const made = pageOn(world, record, options);
  if (options.jsonUrl) made.sceneManager.files.useFile(options.jsonUrl);
  return made;
}

beforeEach(() => {
  vi.stubGlobal('localStorage', memoryStorage({ kalverin_settings: JSON.stringify({ dataDirectory: '/data' }) }));
  vi.stubGlobal('sessionStorage', memoryStorage());
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  for (const toast of [...notifications.toasts]) notifications.dismiss(toast.id);
});

afterEach(() => {
  world?.shell.uninstall();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('handleSave', () => {
  it('writes the document, then the index with its path, and clears the indicator', async () => {
    const { world, flows, change, unsaved, sceneManager } = editor();
    world.dialogAnswers = ['/data/KALVERIN_data/shows/json/main_rig.json'];
    change();

    expect(await flows.handleSave()).toBe(true);
    expect(JSON.parse(world.disk.get('/data/KALVERIN_data/shows/json/main_rig.json')!).name).toBe('Main Rig');
    expect(indexed(world)[0].jsonUrl).toBe('/data/KALVERIN_data/shows/json/main_rig.json');
    expect([unsaved(), sceneManager.hasUnsavedChanges()]).toEqual([false, false]);
    expect(lastToast().message).toBe('Show saved');
  });

  it('keeps a never-saved show unsaved while the index lacks its path, and Retry writes both again', async () => {
    const { world, flows, change, unsaved, sceneManager } = editor();
    world.dialogAnswers = ['/shows/rig.json'];
    world.indexWorks = false;
    change();

    expect(await flows.handleSave()).toBe(false);
    expect(world.disk.has('/shows/rig.json')).toBe(true);
    expect(indexed(world)[0].jsonUrl).toBe('');
    expect([unsaved(), sceneManager.hasUnsavedChanges()]).toEqual([true, true]);
    const toast = lastToast();
    expect(toast.message).toBe('Scene saved, but the shows index could not be updated — retry saving.');

    world.disk.delete('/shows/rig.json');
    world.indexWorks = true;
    await toastButtons(toast).find((button) => button.label === 'Retry')!.fn();
    expect(world.disk.has('/shows/rig.json')).toBe(true);
    expect(indexed(world)[0].jsonUrl).toBe('/shows/rig.json');
    expect([unsaved(), sceneManager.hasUnsavedChanges(), world.dialogs]).toEqual([false, false, 1]);
  });

  it.each([
    ['a cancelled dialog', {}, null],
    ['a failed load', { loadError: 'Could not read the show file — it may be missing or corrupt.' }, SAVING_DISABLED]
  ])('writes nothing after %s', async (_, options, toast) => {
    const { world, flows, change, unsaved } = editor(options);
    const before = world.disk.get(INDEX);
    change();

    expect(await flows.handleSave()).toBe(false);
    expect([...world.disk.keys()]).toEqual([INDEX]);
    expect(world.disk.get(INDEX)).toBe(before);
    expect(unsaved()).toBe(true);
    expect(notifications.toasts.at(-1)?.message ?? null).toBe(toast);
  });

  it.each([
    ['to its own file', '/shows/rig.json', []],
    ['through the save dialog', undefined, ['/shows/rig.json']]
  ])('keeps a change made while the show is written %s unsaved', async (_, jsonUrl, answers) => {
    const { world, flows, change, unsaved, sceneManager, loaded } = editor({ jsonUrl });
    world.dialogAnswers = answers;
    change();
    world.duringWrite = change;

    expect(await flows.handleSave()).toBe(true);
    expect([unsaved(), sceneManager.hasUnsavedChanges()]).toEqual([true, true]);
    flows.handleExit();
    expect(loaded).toEqual([]);
    expect(lastToast().message).toBe('Unsaved changes — Save before leaving?');
    world.disk.delete('/shows/rig.json');
    await flows.autoSaveTick();
    expect(world.disk.has('/shows/rig.json')).toBe(true);
    expect([unsaved(), sceneManager.hasUnsavedChanges()]).toEqual([false, false]);
  });

  it('drops a save asked for while one runs', async () => {
    const { world, flows, change } = editor({ jsonUrl: '/shows/rig.json' });
    change();
    const [first, second] = await Promise.all([flows.handleSave(), flows.handleSave()]);
    expect([first, second]).toEqual([true, false]);
    expect(world.disk.has('/shows/rig.json')).toBe(true);
  });
});

// A show made for an import: the index does not hold it until its file is written.
function importedShow() {
  world = fakeNative();
  const other = { ...createShowRecord('Arena', ''), jsonUrl: '/data/KALVERIN_data/shows/json/arena.json' };
  world.disk.set(INDEX, JSON.stringify({ shows: [other], lastUpdate: 0 }));
  const made = pageOn(world, createShowRecord('Main Rig', 'Imported from MVR'), { listed: false });
  made.change();
  return { ...made, other };
}

describe('the first save of a show made for an import', () => {
  const folder = '/data/KALVERIN_data/shows/json';

  it('writes its file without asking, under a free name, and only then adds it to the index, quietly', async () => {
    const { world, flows, record, listed, other } = importedShow();
    world.disk.set(`${folder}/main_rig.json`, '{"name": "another show"}');
    notifications.success('MVR imported — 3 fixtures, 1 layers');
    expect(await flows.handleSave({ askForFile: false, announce: false })).toBe(true);
    expect(world.dialogs).toBe(0);
    expect(world.disk.get(`${folder}/main_rig.json`)).toBe('{"name": "another show"}');
    expect(JSON.parse(world.disk.get(`${folder}/main_rig-2.json`)!).name).toBe('Main Rig');
    expect(indexed(world).map((show) => [show.id, show.jsonUrl])).toEqual([
      [other.id, other.jsonUrl],
      [record.id, `${folder}/main_rig-2.json`]
    ]);
    expect(listed()).toBe(true);
    // The import's message is not pushed aside by one about its save.
    expect(lastToast().message).toBe('MVR imported — 3 fixtures, 1 layers');
  });

  it('leaves the index as it was while its file cannot be written, and joins it at the save after', async () => {
    const { world, flows, record, listed } = importedShow();
    const before = world.disk.get(INDEX);
    const run = world.shell.fs.run.bind(world.shell.fs);
    const failing = vi.spyOn(world.shell.fs, 'run').mockImplementation((name, args) => {
      if (name === 'write_file') throw new Error('Failed to write file: No space left on device');
      return run(name, args);
    });
    expect(await flows.handleSave({ askForFile: false })).toBe(false);
    expect(world.disk.get(INDEX)).toBe(before);
    expect([...world.disk.keys()]).toEqual([INDEX]);
    expect(listed()).toBe(false);

    failing.mockRestore();
    world.dialogAnswers = [`${folder}/rig.json`];
    expect(await flows.handleSave()).toBe(true);
    expect(indexed(world).at(-1)).toMatchObject({ id: record.id, jsonUrl: `${folder}/rig.json` });
  });
});

// Two editors opened the same show file; the first one saves, then the second.
async function twoEditors() {
  const first = editor({});
  const path = '/shows/rig.json';
  first.world.disk.set(path, JSON.stringify({ name: 'Main Rig', version: '1.0', objects: [] }));
  first.record.jsonUrl = path;
  first.world.disk.set(INDEX, JSON.stringify({ shows: [first.record], lastUpdate: 0 }));
  const second = pageOn(first.world, { ...first.record });
  for (const page of [first, second]) await page.sceneManager.files.loadFromJSON(path);
  first.change();
  expect(await first.flows.handleSave()).toBe(true);
  const written = first.world.disk.get(path);
  for (const toast of [...notifications.toasts]) notifications.dismiss(toast.id);
  second.change();
  return { first, second, path, written };
}

describe('a file changed on disk since it was loaded', () => {
  it.each([
    ['closes the question', null, { written: false, loaded: [], modal: false }],
    ['reloads the file', 'reload', { written: false, loaded: ['reload'], modal: false }],
    ['saves a copy', 'copy', { written: false, loaded: [], modal: true }],
    ['overwrites it', 'overwrite', { written: true, loaded: [], modal: false }]
  ] as const)('is written over only when the user says so: the user %s', async (_, answer, expected) => {
    const { second, path, written } = await twoEditors();
    second.answers.push(answer);

    expect(await second.flows.handleSave()).toBe(expected.written);
    expect(second.asked).toEqual(['rig.json']);
    expect(second.world.disk.get(path) === written).toBe(!expected.written);
    expect(second.loaded).toEqual(expected.loaded.map(() => `/shows/${second.record.id}`));
    expect(second.modalOpen()).toBe(expected.modal);
    expect(notifications.toasts.map((toast) => toast.message)).toEqual(expected.written ? ['Show saved'] : []);
    expect(second.unsaved()).toBe(!expected.written);
    expect([...second.world.disk.keys()].sort()).toEqual([path, INDEX].sort());
  });

  it('writes only what the editor changed into the index record', async () => {
    const { first, path } = await twoEditors();
    // Renamed on the shows page of another window since this editor opened the show.
    const stored = indexed(first.world)[0];
    first.world.disk.set(INDEX, JSON.stringify({ shows: [{ ...stored, name: 'Renamed elsewhere', description: 'theirs' }], lastUpdate: 1 }));
    first.change();

    expect(await first.flows.handleSave()).toBe(true);
    expect(indexed(first.world)[0]).toMatchObject({ id: first.record.id, name: 'Renamed elsewhere', description: 'theirs', jsonUrl: path });
  });
});

describe('save as', () => {
  it('asks a never-saved show for its own file first; cancelling opens no modal', async () => {
    const { world, flows, modalOpen } = editor();
    await flows.openSaveAs();
    expect([world.dialogs, modalOpen()]).toEqual([1, false]);
  });

  it('switches to the copy only once the index holds it', async () => {
    const { world, flows, record, sceneManager, loaded } = editor({ jsonUrl: '/shows/rig.json' });
    world.dialogAnswers = ['/shows/rig_copy.json'];
    world.indexWorks = false;

    await flows.confirmSaveAs('Rig copy', 'B stage');
    expect(world.disk.has('/shows/rig_copy.json')).toBe(true);
    expect(sceneManager.getCurrentFilePath()).toBe('/shows/rig.json');
    expect(loaded).toEqual([]);
    const toast = lastToast();
    expect(toast.message).toBe('Variant saved to disk, but it could not be added to the shows index — retry adding it.');

    world.indexWorks = true;
    await toastButtons(toast)[0].fn();
    const copy = indexed(world).find((show) => show.name === 'Rig copy')!;
    expect(copy).toMatchObject({ description: 'B stage', jsonUrl: '/shows/rig_copy.json' });
    expect(copy.id).not.toBe(record.id);
    expect(loaded).toEqual([`/shows/${copy.id}`]);
    expect(indexed(world).find((show) => show.id === record.id)!.jsonUrl).toBe('/shows/rig.json');
  });
});

describe('auto-save', () => {
  it.each([
    ['a never-saved show', undefined, 0, false],
    ['a show with a file', '/shows/rig.json', 0, true]
  ])('on %s', async (_, jsonUrl, dialogs, written) => {
    const { world, flows, change } = editor({ jsonUrl });
    change();
    await flows.autoSaveTick();
    expect(world.dialogs).toBe(dialogs);
    expect(world.disk.has('/shows/rig.json')).toBe(written);
  });

  it('writes nothing when only the indicator is on', async () => {
    const { world, flows, sceneManager } = editor({ jsonUrl: '/shows/rig.json' });
    expect(sceneManager.hasUnsavedChanges()).toBe(false);
    await flows.autoSaveTick();
    expect(world.disk.has('/shows/rig.json')).toBe(false);
  });
});

describe('leaving the editor', () => {
  // Exit leaves for the show list; a request the shell holds (the window's close, a load of
  // another page) and a move to another page of the app go ahead at once, or, when held (true),
  // ask first and go ahead later.
  const ways = [
    ['Exit', (flows: ReturnType<typeof createSaveFlows>) => void flows.handleExit(), '/shows', ['Save', 'Leave anyway']],
    [
      "a request the shell holds",
      (flows: ReturnType<typeof createSaveFlows>) => flows.handleLeaveRequest(),
      'let through',
      ['Save', 'Leave anyway', 'Cancel']
    ],
    [
      'a move to another page of the app',
      (flows: ReturnType<typeof createSaveFlows>, loaded: string[]) => flows.askBeforeLeaving(() => void loaded.push('/gdtf-browser')),
      '/gdtf-browser',
      ['Save', 'Leave anyway', 'Cancel']
    ]
  ] as const;

  it('leaves by Exit at once without changes; neither a request the shell holds nor a move to another page is held', () => {
    const { flows, loaded } = editor();
    flows.handleExit();
    expect(flows.handleLeaveRequest()).toBe(false);
    expect(flows.askBeforeLeaving(() => void loaded.push('/gdtf-browser'))).toBe(false);
    expect(loaded).toEqual(['/shows']);
    expect(notifications.toasts).toEqual([]);
  });

  it.each(
    ways.flatMap(([way, start, gone, labels]) => [
      [way, 'Save, when the save succeeds', start, labels, 'Save', ['/rig.json'], [gone]],
      [way, 'Save, when the dialog is cancelled', start, labels, 'Save', [null], []],
      [way, 'Leave anyway', start, labels, 'Leave anyway', [], [gone]]
    ])
  )('%s asks with changes, and %s', async (_, __, start, labels, label, answers, expected) => {
    const { world, flows, loaded, change } = editor();
    world.dialogAnswers = [...answers];
    change();
    const held = start(flows, loaded);
    expect(held).not.toBe(false);
    const toast = lastToast();
    expect(toast.message).toBe('Unsaved changes — Save before leaving?');
    expect(toastButtons(toast).map((button) => button.label)).toEqual(labels);
    expect(loaded).toEqual([]);
    await toastButtons(toast).find((button) => button.label === label)!.fn();
    expect(loaded).toEqual(expected);
  });

  it('a request the shell holds asks one question that stands until answered, a move to another page too; Cancel stays, a later request asks again', () => {
    vi.useFakeTimers();
    try {
      const { flows, loaded, change } = editor();
      change();
      expect(flows.handleLeaveRequest()).toBe(true);
      notifications.success('Show saved');
      vi.advanceTimersByTime(30000);
      expect(flows.handleLeaveRequest()).toBe(true);
      expect(flows.askBeforeLeaving(() => void loaded.push('/gdtf-browser'))).toBe(true);
      const asked = notifications.toasts.filter((toast) => toast.message === 'Unsaved changes — Save before leaving?');
      expect(asked).toHaveLength(1);
      notifications.dismiss(asked[0].id);
      toastButtons(asked[0]).find((button) => button.label === 'Cancel')!.fn();
      expect(loaded).toEqual([]);
      expect(flows.handleLeaveRequest()).toBe(true);
      expect(lastToast().message).toBe('Unsaved changes — Save before leaving?');
      expect(lastToast().id).not.toBe(asked[0].id);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('a failure of the file manager', () => {
  it.each([
    ['save', 'Save failed: Permission denied'],
    ['saveAsJSON', 'Save As failed: Permission denied'],
    ['loadFromJSON', 'Could not load show file: Permission denied']
  ] as const)('in %s reads as the step the user took', (operation, text) => {
    expect(fileFailureText(operation, new Error('Permission denied'))).toBe(text);
  });
});
