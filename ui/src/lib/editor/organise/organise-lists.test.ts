import { afterEach, describe, expect, it, vi } from 'vitest';
import { notifications } from '$lib/services/notifications.svelte';
import { SceneManager } from '../core/scene-manager';
import { MVRFixture, MVRGroupObject, MVRTruss } from '../scene-model';
import { installFakeDom } from '../testing/fake-dom';
import { OrganiseLists } from './organise-lists.svelte';

afterEach(() => vi.restoreAllMocks());
afterEach(() => vi.unstubAllGlobals());

function page() {
  const dom = installFakeDom();
  const manager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
  const state = { unsaved: false, sceneVersion: 0, selected: [] as string[] };
  const lists = new OrganiseLists({
    sceneManager: () => manager,
    selectedUuids: () => state.selected,
    markUnsaved: () => (state.unsaved = true),
    raiseSceneVersion: () => (state.sceneVersion += 1)
  });
  const detach = lists.attach(manager);
  return { dom, manager, lists, state, detach };
}

describe('the editor page’s organise lists', () => {
  it('imported template layers are new layers, locked as saved, beside layers of the same name', () => {
    const { manager, lists } = page();
    lists.layerHandlers.onCreate('Truss', '#4f8ef7');
    lists.layerHandlers.onImportLayers([
      { name: 'Truss', color: '#112233', locked: true },
      { name: 'Floor', color: '#445566', locked: false }
    ]);
    expect(lists.layers.map(({ name, color, locked }) => [name, color, locked])).toEqual([
      ['Truss', '#4f8ef7', false],
      ['Truss', '#112233', true],
      ['Floor', '#445566', false]
    ]);
    expect(lists.activeLayerId).toBe(manager.layersList[0].uuid);
  });

  it('a layer colour change raises the scene version and sets the unsaved mark', () => {
    const { lists, state } = page();
    lists.layerHandlers.onCreate('A', '#4f8ef7');
    lists.layerHandlers.onChangeColor(lists.layers[0].uuid, '#000000');
    expect([lists.layers[0].color, state.sceneVersion, state.unsaved]).toEqual(['#000000', 1, true]);
  });

  it('auto-create reports what it did, or that there was nothing to do', () => {
    const success = vi.spyOn(notifications, 'success').mockImplementation(() => {});
    const info = vi.spyOn(notifications, 'info').mockImplementation(() => {});
    const { manager, lists, state } = page();
    lists.positionHandlers.onAutoCreate();
    manager.add(new MVRTruss('LX1'), new MVRTruss('LX1'), new MVRTruss('LX2'));
    lists.positionHandlers.onAutoCreate();
    expect(info.mock.calls).toEqual([['No named trusses to process']]);
    expect(success.mock.calls).toEqual([['Created 2 positions, assigned 3 trusses']]);
    expect([lists.positions.map((position) => position.name), state.unsaved]).toEqual([['LX1', 'LX2'], true]);
  });

  it('groups the selection as "Group n" and follows groups changed elsewhere', () => {
    const { dom, manager, lists, state, detach } = page();
    lists.layerHandlers.onCreate('A', '#4f8ef7');
    const layer = manager.layersList[0];
    const fixture = new MVRFixture();
    layer.add(fixture, new MVRGroupObject('Imported'));
    manager.files.markDirty();
    manager.files.markDirty();
    dom.nextFrame();
    expect(lists.groups).toEqual([{ uuid: layer.children[1].uuid, name: 'Imported', memberCount: 0 }]);
    state.selected = [fixture.uuid];
    lists.groupHandlers.onCreateFromSelection();
    expect(lists.groups.map(({ name, memberCount }) => [name, memberCount])).toEqual([
      ['Imported', 0],
      ['Group 2', 1]
    ]);
    detach();
    manager.ungroup(lists.groups[1].uuid);
    dom.nextFrame();
    expect(lists.groups).toHaveLength(2);
  });
});
