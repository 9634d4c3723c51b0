import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeShell, memoryStorage } from './test_support';
import { loadSceneLibrary, removeLayerTemplate, saveLayerTemplate } from './scene-library';

const PATH = '/home/u/plans/KALVERIN_data/scene library/scene-library-index.json';

function libraryFile(content: string | null) {
  const file = { content };
  const calls = fakeShell({
    read_user_library: ({ path }) => (path === PATH ? { success: true, content: file.content } : { success: false, error: 'wrong path' }),
    write_user_library: ({ path, content: written }) => {
      if (path !== PATH) return { success: false, error: 'wrong path' };
      file.content = written as string;
      return { success: true };
    }
  });
  return { file, calls };
}

const rig = (name: string, layers = [{ name: 'Truss', color: '#888', locked: true }]) => ({ name, layers });

beforeEach(() => vi.stubGlobal('localStorage', memoryStorage({ kalverin_settings: JSON.stringify({ dataDirectory: '/home/u/plans' }) })));
afterEach(() => vi.unstubAllGlobals());

describe('layer templates in the scene library', () => {
  it('a library without layer templates loads them empty and the next save writes every list', async () => {
    const { file } = libraryFile(JSON.stringify({ trusses: [{ name: 'T' }], lastUpdate: 5, stray: 1 }));
    expect((await loadSceneLibrary()).layerTemplates).toEqual([]);
    expect(await saveLayerTemplate(rig('Standard'))).toEqual({ success: true });
    const written = JSON.parse(file.content!);
    expect(Object.keys(written)).toEqual(['trusses', 'sceneObjects', 'cameraTemplates', 'layerTemplates', 'tableSetupTemplates', 'lastUpdate']);
    expect([written.trusses, written.layerTemplates, written.lastUpdate > 5]).toEqual([[{ name: 'T' }], [rig('Standard')], true]);
    expect(file.content).toContain('\n  "trusses"');
  });

  it('saving a name that exists replaces it in place; removing drops every template of the name', async () => {
    const { file } = libraryFile(JSON.stringify({ layerTemplates: [rig('A'), rig('B'), rig('A')] }));
    await saveLayerTemplate(rig('A', []));
    expect(JSON.parse(file.content!).layerTemplates).toEqual([rig('A', []), rig('B'), rig('A')]);
    await removeLayerTemplate('A');
    expect(JSON.parse(file.content!).layerTemplates).toEqual([rig('B')]);
  });

  it('an unreadable library reads empty; without a data folder nothing is read or written', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    libraryFile('{ not json');
    expect((await loadSceneLibrary()).layerTemplates).toEqual([]);
    vi.stubGlobal('localStorage', memoryStorage());
    const { calls } = libraryFile(null);
    expect(await saveLayerTemplate(rig('A'))).toEqual({ success: false, error: 'Scene library path is not configured' });
    expect(calls).toEqual([]);
  });
});
