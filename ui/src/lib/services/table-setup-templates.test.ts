import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultTableSetup } from '$lib/editor/table/table-setup';
import { SETTINGS_KEY } from './settings';
import { fakeShell, memoryStorage } from './test_support';
import {
  loadTableSetupTemplates,
  removeTableSetupTemplate,
  saveTableSetupTemplate,
  tableSetupToTemplate
} from './table-setup-templates';

const PATH = '/home/u/data/KALVERIN_data/scene library/scene-library-index.json';

function libraryShell(initial: string | null) {
  const files = new Map<string, string>(initial === null ? [] : [[PATH, initial]]);
  const calls = fakeShell({
    read_user_library: ({ path }) => ({ content: files.get(String(path)) ?? null, success: true }),
    write_user_library: ({ path, content }) => (files.set(String(path), String(content)), { success: true })
  });
  return { files, calls, library: () => JSON.parse(files.get(PATH)!) };
}

beforeEach(() => vi.stubGlobal('localStorage', memoryStorage({ [SETTINGS_KEY]: JSON.stringify({ dataDirectory: '/home/u/data' }) })));
afterEach(() => vi.unstubAllGlobals());

describe('table setup templates', () => {
  it('leaves out the id and the layer and class filters', () => {
    const setup = {
      ...defaultTableSetup(),
      name: 'Patch Sheet',
      filters: { typeIn: ['MVRFixture'], layerIdsIn: ['l'], classIdsIn: ['c'] },
      aggregates: { groupByColumnId: 'gdtfMode' }
    };
    const template = tableSetupToTemplate(setup);
    expect('id' in template).toBe(false);
    expect(template.filters).toEqual({ typeIn: ['MVRFixture'] });
    expect(template.aggregates).toEqual({ columns: [], groupByColumnId: 'gdtfMode' });
  });

  it('replaces a template of the same name and keeps the library’s other lists', async () => {
    const shell = libraryShell(JSON.stringify({ trusses: [{ name: 'T' }], tableSetupTemplates: [{ name: 'A', sort: [] }], lastUpdate: 1 }));
    const template = tableSetupToTemplate({ ...defaultTableSetup(), name: 'A' });
    expect(await saveTableSetupTemplate(template)).toEqual({ success: true });
    await saveTableSetupTemplate({ ...template, name: 'B' });
    const library = shell.library();
    expect(library.trusses).toEqual([{ name: 'T' }]);
    expect(library.tableSetupTemplates.map((t: { name: string }) => t.name)).toEqual(['A', 'B']);
    expect(library.tableSetupTemplates[0].visibleColumnIds).toHaveLength(28);
    expect(library.lastUpdate).toBeGreaterThan(1);
    expect(shell.files.get(PATH)).toContain('\n  "trusses"');
    await removeTableSetupTemplate('A');
    expect((await loadTableSetupTemplates()).map((t) => t.name)).toEqual(['B']);
  });

  it('starts a missing library with empty lists and refuses without a data folder', async () => {
    const shell = libraryShell(null);
    await saveTableSetupTemplate(tableSetupToTemplate(defaultTableSetup()));
    expect(Object.keys(shell.library())).toEqual(['trusses', 'sceneObjects', 'cameraTemplates', 'layerTemplates', 'tableSetupTemplates', 'lastUpdate']);
    vi.stubGlobal('localStorage', memoryStorage());
    expect(await saveTableSetupTemplate(tableSetupToTemplate(defaultTableSetup()))).toEqual({
      success: false,
      error: 'Scene library path is not configured'
    });
  });
});
