import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setTransport } from '$lib/shell';
import { PENDING_MVR_KEY, PENDING_MVR_SHOW_KEY, pendingMvrPath } from './mvr-file';
import { SETTINGS_KEY } from './settings';
import { createShowsController, importMvrAsNewShow } from './shows-controller.svelte';
import { fakeShell, memoryStorage, showIndexHandlers, type FakeHandler, type ShellCall } from './test-support';

const INDEX = '/d/KALVERIN_data/shows/shows-index.json';
const show = { id: 's1', name: 'Main Stage', description: '', created: 'c', modified: 'm', jsonUrl: '', provider: 'KALVERIN', providerVersion: '0.1.0' };

let files: Map<string, string>;
let calls: ShellCall[];
let session: Storage;
let assign: ReturnType<typeof vi.fn>;

function useShell(extra: Record<string, FakeHandler> = {}) {
  calls = fakeShell({ ...showIndexHandlers(files), ...extra });
}

const storedShows = () => JSON.parse(files.get(INDEX) ?? '{"shows":[]}').shows;
const failure = (text: string) => [{ kind: 'error', text }];

beforeEach(() => {
  files = new Map([[INDEX, JSON.stringify({ shows: [show], lastUpdate: 1 })]]);
  session = memoryStorage();
  assign = vi.fn();
  vi.stubGlobal('localStorage', memoryStorage({ [SETTINGS_KEY]: '{"dataDirectory":"/d"}' }));
  vi.stubGlobal('sessionStorage', session);
  vi.stubGlobal('window', { location: { assign } });
});
afterEach(() => {
  vi.unstubAllGlobals();
  setTransport(null);
});

describe('remove', () => {
  it.each([
    ['declined: nothing happens', false, [show.id], []],
    ['confirmed: the show goes', true, [], []]
  ])('%s', async (_name, confirmed, left, toasts) => {
    useShell({ 'dialog.confirm': () => confirmed });
    const controller = createShowsController();
    await controller.load();
    const notices = await controller.remove(show.id);
    expect(calls[1]).toEqual({
      name: 'dialog.confirm',
      args: { message: 'Are you sure you want to delete this show?', title: 'Delete Show', kind: 'warning' }
    });
    expect(storedShows().map((s: { id: string }) => s.id)).toEqual(left);
    expect(controller.shows.map((s) => s.id)).toEqual(left);
    expect(notices).toEqual(toasts);
  });

  it('reports an unknown show', async () => {
    useShell({ 'dialog.confirm': () => true });
    expect(await createShowsController().remove('nope')).toEqual(failure('Error deleting show: Show not found'));
  });
});

describe('update', () => {
  it('writes the edited fields of one record over the index as the file holds it', async () => {
    useShell();
    const controller = createShowsController();
    await controller.load();
    // Another window adds a show and saves this one after this page listed them.
    const other = { ...show, id: 's2', name: 'Other Window' };
    files.set(INDEX, JSON.stringify({ shows: [{ ...show, jsonUrl: '/d/saved.json' }, other], lastUpdate: 2 }));
    const edited = { ...controller.shows[0], name: 'Arena' };
    expect(await controller.update(show.id, edited)).toEqual({ saved: true, notices: [] });
    expect(storedShows()).toEqual([
      { ...show, jsonUrl: '/d/saved.json', name: 'Arena', modified: storedShows()[0].modified },
      other
    ]);
    expect(storedShows()[0].modified).not.toBe('m');
    expect(controller.shows.map((s) => s.name)).toEqual(['Arena', 'Other Window']);
    expect(await controller.update('nope', { name: 'x' })).toEqual({ saved: false, notices: [] });
  });

  it('opens and changes each of two records that shared an id', async () => {
    files.set(INDEX, JSON.stringify({ shows: [show, { ...show, name: 'Copy' }], lastUpdate: 1 }));
    useShell();
    const controller = createShowsController();
    await controller.load();
    expect(controller.shows.map((s) => [s.id, s.name])).toEqual([['s1', 'Main Stage'], ['s1-2', 'Copy']]);
    expect(await controller.update('s1-2', { name: 'Second' })).toEqual({ saved: true, notices: [] });
    expect(storedShows().map((s: { name: string }) => s.name)).toEqual(['Main Stage', 'Second']);
  });

  it('says an index of the wrong shape and writes nothing over it', async () => {
    const wrong = JSON.stringify({ shows: { s1: show }, lastUpdate: 1 });
    files.set(INDEX, wrong);
    useShell();
    const controller = createShowsController();
    expect([...(await controller.load()), ...(await controller.create('New', ''))]).toEqual([
      ...failure('Could not read shows list: Not a show index: "shows" is not a list'),
      ...failure('Error creating show: Not a show index: "shows" is not a list')
    ]);
    expect(files.get(INDEX)).toBe(wrong);
  });

  it('keeps a change that could not be written until the next load', async () => {
    useShell({ write_show_index: () => Promise.reject('Failed to write show index: denied') });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const controller = createShowsController();
    await controller.load();
    expect(await controller.update(show.id, { name: 'Arena' })).toEqual({ saved: false, notices: failure('Error saving changes') });
    expect(controller.shows[0].name).toBe('Arena');
    await controller.load();
    expect(controller.shows[0].name).toBe('Main Stage');
  });
});

describe('importMvrAsNewShow', () => {
  it('creates nothing when the dialog is cancelled', async () => {
    useShell({ 'dialog.open': () => null });
    await importMvrAsNewShow();
    expect(calls.map((call) => call.name)).toEqual(['dialog.open']);
    expect(session.getItem(PENDING_MVR_KEY)).toBeNull();
    expect(assign).not.toHaveBeenCalled();
  });

  it('says an open dialog that failed, and logs why', async () => {
    useShell({ 'dialog.open': () => Promise.reject('portal gone') });
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(await importMvrAsNewShow()).toEqual(failure('Error creating show: portal gone'));
    expect(logged).toHaveBeenCalledWith('[mvrImport] open dialog failed:', 'portal gone');
    expect(assign).not.toHaveBeenCalled();
  });

  it('hands the archive and the record of a show named after it to that show\'s editor, and leaves the list as it was', async () => {
    useShell({ 'dialog.open': () => '/home/u/rigs/Festival.MVR' });
    const before = files.get(INDEX);
    await importMvrAsNewShow();
    expect(calls.map((call) => call.name)).toEqual(['dialog.open']);
    expect(files.get(INDEX)).toBe(before);
    const id = session.getItem(PENDING_MVR_SHOW_KEY)!;
    expect(session.getItem(PENDING_MVR_KEY)).toBe('/home/u/rigs/Festival.MVR');
    expect(pendingMvrPath.recordFor(id)).toMatchObject({ id, name: 'Festival', description: 'Imported from MVR', jsonUrl: '' });
    expect(assign).toHaveBeenCalledWith(`/shows/${id}`);
  });
});

describe('missing show files', () => {
  it('marks the shows whose named file is gone, not those without a file or outside the allowed folders', async () => {
    const kept = { ...show, id: 'kept', jsonUrl: '/d/KALVERIN_data/shows/json/kept.json' };
    const gone = { ...show, id: 'gone', jsonUrl: '/d/KALVERIN_data/shows/json/gone.json' };
    const elsewhere = { ...show, id: 'elsewhere', jsonUrl: '/etc/elsewhere.json' };
    files.set(INDEX, JSON.stringify({ shows: [show, kept, gone, elsewhere], lastUpdate: 1 }));
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    useShell({
      'fs.exists': ({ path }) => {
        if (!String(path).startsWith('/d/')) throw `Path not allowed: ${path}`;
        return path === kept.jsonUrl;
      }
    });
    const controller = createShowsController();
    await controller.load();
    expect([...controller.missing]).toEqual(['gone']);
  });
});
