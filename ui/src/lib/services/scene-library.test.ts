import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  loadSceneLibrary,
  removeTrussTemplate,
  saveLayerTemplate,
  saveSceneLibrary,
  saveTrussTemplate,
  tableSetupToTemplate,
  emptySceneLibrary
} from './scene-library';
import { fakeShell, memoryStorage } from './test-support';

const INDEX_PATH = '/home/u/plans/KALVERIN_data/scene library/scene-library-index.json';

// The index file held in memory behind read_user_library / write_user_library.
function libraryFile(content: string | null) {
  const file = { content };
  const calls = fakeShell({
    read_user_library: () => ({ success: true, content: file.content }),
    write_user_library: (args) => {
      file.content = args.content as string;
      return { success: true };
    }
  });
  return { file, calls, stored: () => JSON.parse(file.content!) };
}

beforeEach(() => {
  vi.stubGlobal('localStorage', memoryStorage({ kalverin_settings: JSON.stringify({ dataDirectory: '/home/u/plans' }) }));
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const truss = (name: string, length: number) => ({ name, userData: { kalverin: { length } } });

describe('scene library', () => {
  it('replaces a template of the same name in its place and appends new names', async () => {
    const { calls, stored, file } = libraryFile(null);
    for (const template of [truss('A', 1), truss('B', 2), truss('A', 3), truss('a', 4)]) {
      expect(await saveTrussTemplate(template)).toEqual({ success: true });
    }
    expect(stored().trusses).toEqual([truss('A', 3), truss('B', 2), truss('a', 4)]);
    expect(calls.find((call) => call.name === 'write_user_library')!.args.path).toBe(INDEX_PATH);
    expect(file.content).toContain('\n  "trusses": [\n');
    expect(stored().lastUpdate).toBeGreaterThan(0);

    await removeTrussTemplate('A');
    expect(stored().trusses.map((t: { name: string }) => t.name)).toEqual(['B', 'a']);
  });

  it('reads a file without some lists as empty lists and writes all five back, other keys after them', async () => {
    const { stored } = libraryFile(JSON.stringify({ trusses: [truss('T', 1)], extra: true }));
    expect(await loadSceneLibrary()).toEqual({ ...emptySceneLibrary(), trusses: [truss('T', 1)] });
    await saveLayerTemplate({ name: 'Rig', layers: [{ name: 'L', color: '#888', locked: false }] });
    expect(Object.keys(stored())).toEqual(['trusses', 'sceneObjects', 'cameraTemplates', 'layerTemplates', 'tableSetupTemplates', 'lastUpdate', 'extra']);
    expect(stored().trusses).toEqual([truss('T', 1)]);
  });

  it.each([
    ['invalid JSON', () => libraryFile('{ nope'), true],
    ['a failed read', () => fakeShell({ read_user_library: () => ({ success: false, error: 'Failed to read library: x' }) }), false],
    ['a rejected call', () => fakeShell({}), true]
  ])('reads %s as an empty index', async (_name, install, logged) => {
    install();
    expect(await loadSceneLibrary()).toEqual(emptySceneLibrary());
    expect(console.error).toHaveBeenCalledTimes(logged ? 1 : 0);
  });

  it('refuses to save without a data folder and passes write failures on', async () => {
    vi.stubGlobal('localStorage', memoryStorage());
    expect(await saveTrussTemplate(truss('A', 1))).toEqual({ success: false, error: 'Scene library path is not configured' });
    expect(await loadSceneLibrary()).toEqual(emptySceneLibrary());

    vi.stubGlobal('localStorage', memoryStorage({ kalverin_settings: JSON.stringify({ dataDirectory: '/d' }) }));
    const noFile = () => ({ success: true, content: null });
    fakeShell({ read_user_library: noFile, write_user_library: () => ({ success: false, error: 'Failed to write library: disk full' }) });
    expect(await saveSceneLibrary(emptySceneLibrary())).toEqual({ success: false, error: 'Failed to write library: disk full' });
    fakeShell({ read_user_library: noFile });
    expect(await saveSceneLibrary(emptySceneLibrary())).toEqual({ success: false, error: 'Command write_user_library not found' });
  });

  it('keeps only the type filter of a table setup filtered by layer and type', () => {
    const setup = {
      id: 'u1',
      name: 'Spots',
      visibleColumnIds: ['name', 'patch'],
      sort: [{ columnId: 'name', direction: 'asc' }],
      filters: { typeIn: ['MVRFixture'], layerIdsIn: ['l1'], classIdsIn: ['c1'] },
      aggregates: { columns: [{ columnId: 'gdtfPower', fn: 'sum' }], groupByColumnId: 'layer' }
    };
    const template = tableSetupToTemplate(setup);
    expect(template).toEqual({
      name: 'Spots',
      visibleColumnIds: ['name', 'patch'],
      sort: [{ columnId: 'name', direction: 'asc' }],
      filters: { typeIn: ['MVRFixture'] },
      aggregates: { columns: [{ columnId: 'gdtfPower', fn: 'sum' }], groupByColumnId: 'layer' }
    });
    template.sort[0].direction = 'desc';
    template.filters.typeIn!.push('MVRTruss');
    expect(setup.sort[0].direction).toBe('asc');
    expect(setup.filters.typeIn).toEqual(['MVRFixture']);
    expect('aggregates' in tableSetupToTemplate({ name: 'Plain' })).toBe(false);
  });
});
