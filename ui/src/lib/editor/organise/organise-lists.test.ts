import { afterEach, describe, expect, it, vi } from 'vitest';
import { installShellDouble } from '$lib/shell/testing';
import { notifications } from '$lib/services/notifications.svelte';
import { SceneManager } from '../core/scene-manager';
import type { Object3D } from 'three';
import { lineage, MVRFixture, MVRGroupObject, MVRTruss, rawParent } from '../scene-model';
import { installFakeDom } from '../testing/fake-dom';
import { handleSceneKeyDown } from '../page/scene-keys';
import type { DeletedKind } from './deletions';
import { OrganiseLists } from './organise-lists.svelte';

afterEach(() => vi.restoreAllMocks());
afterEach(() => vi.unstubAllGlobals());

function page() {
  const dom = installFakeDom();
  const manager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
  const state = { selected: [] as string[], unsaved: () => manager.hasUnsavedChanges() };
  const lists = new OrganiseLists({
    sceneManager: () => manager,
    selectedUuids: () => state.selected
  });
  const detach = lists.attach(manager);
  return { dom, manager, lists, state, detach };
}

describe('the editor page’s organise lists', () => {
  it('imported template layers are new layers, locked as saved, beside layers of the same name', () => {
    const { manager, lists } = page();
    lists.layerHandlers.onCreate('Truss', '#4f8ef7');
    lists.importLayers([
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

  it('a layer colour change shows in the list and sets the unsaved mark', () => {
    const { manager, lists, state } = page();
    lists.layerHandlers.onCreate('A', '#4f8ef7');
    manager.markClean();
    lists.layerHandlers.onChangeColor(lists.layers[0].uuid, '#000000');
    expect([lists.layers[0].color, state.unsaved()]).toEqual(['#000000', true]);
  });

  it('auto-create reports what it did, or that there was nothing to do', () => {
    const success = vi.spyOn(notifications, 'success').mockImplementation(() => {});
    const info = vi.spyOn(notifications, 'info').mockImplementation(() => {});
    const { manager, lists, state } = page();
    lists.positionHandlers.onAutoCreate();
    manager.add(new MVRTruss('LX1'), new MVRTruss('LX1'), new MVRTruss('LX2'));
    manager.markClean();
    lists.positionHandlers.onAutoCreate();
    expect(info.mock.calls).toEqual([['No named trusses to process']]);
    expect(success.mock.calls).toEqual([['Created 2 positions, assigned 3 trusses']]);
    expect([lists.positions.map((position) => position.name), state.unsaved()]).toEqual([['LX1', 'LX2'], true]);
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

  it('the layer and class lists follow a recalled view', () => {
    const { dom, manager, lists } = page();
    lists.layerHandlers.onCreate('A', '#4f8ef7');
    lists.classHandlers.onCreate('Wash', '#4f8ef7');
    const view = manager.saveView('All hidden');
    view.layers[0].visible = false;
    view.layers[0].locked = true;
    view.classes[0].classVisible = false;
    manager.recallView(view.id);
    dom.nextFrame();
    expect([lists.layers[0].visible, lists.layers[0].locked, lists.classes[0].visible]).toEqual([false, true, false]);
  });
});

describe('deleting from the organise drawers', () => {
  // A show with layers A (two fixtures, one of them in a group) and B (empty), a class and a
  // position each given to one fixture.
  function show(confirm: boolean) {
    const shell = installShellDouble({ dialogs: { confirm } });
    const rig = page();
    const { manager, lists } = rig;
    lists.layerHandlers.onCreate('A', '#4f8ef7');
    lists.layerHandlers.onCreate('B', '#4f8ef7');
    const [a, b] = manager.layersList;
    const group = new MVRGroupObject('G');
    const [spot, wash] = [new MVRFixture('Spot'), new MVRFixture('Wash')];
    group.add(wash);
    a.add(spot, group);
    const washes = manager.createClass('Washes');
    const foh = manager.createPosition('FOH');
    Object.assign(wash, { classing: washes.uuid, mvrPosition: foh.uuid });
    lists.refreshAll();
    return { ...rig, shell, a, b, washes, foh, spot, wash };
  }

  const asked = (shell: ReturnType<typeof installShellDouble>) =>
    shell.dialogCalls.map(({ args }) => [args.title, args.message, args.kind]);

  type Rig = ReturnType<typeof show>;
  // Each road by which the user deletes the item; the keys act on the selected item.
  const pressed = (key: string) => async (rig: Rig, target: Object3D) => {
    rig.manager.selection.selectObject(target);
    handleSceneKeyDown({ key, ctrlKey: false, metaKey: false, target: null, preventDefault() {} } as never, rig.manager, () => {});
    await new Promise((settled) => setTimeout(settled));
  };
  const roads: [string, (rig: Rig, target: Object3D, kind: DeletedKind) => Promise<void>][] = [
    ['its drawer button', (rig, target, kind) => rig.lists[`${kind}Handlers`].onDelete(target.uuid)],
    ['the Delete key', pressed('Delete')],
    ['Backspace', pressed('Backspace')]
  ];

  it.each(roads.flatMap(([road, act]) => [
    ['a layer', 'layer', 'Delete Layer', 'Delete the layer "A" and the 2 objects in it? This cannot be undone.', road, act],
    ['a class', 'class', 'Delete Class', 'Delete the class "Washes"? 1 object will lose this class.', road, act],
    ['a position', 'position', 'Delete Position', 'Delete the position "FOH"? 1 object will lose this position.', road, act]
  ] as const))('deleting %s that holds objects asks first; cancelling keeps everything (%5$s)', async (_item, kind, title, message, _road, act) => {
    for (const answer of [false, true]) {
      const rig = show(answer);
      const target = kind === 'layer' ? rig.a : kind === 'class' ? rig.washes : rig.foh;
      await act(rig, target, kind);
      expect(asked(rig.shell)).toEqual([[title, message, 'warning']]);
      const inShow = (node: Object3D) => [...lineage(node, rawParent)].at(-1) === rig.manager;
      expect(inShow(target)).toBe(!answer);
      expect([rig.spot, rig.wash].map(inShow)).toEqual(answer && kind === 'layer' ? [false, false] : [true, true]);
      expect(rig.wash.classing === rig.washes.uuid).toBe(!(answer && kind === 'class'));
      rig.shell.uninstall();
    }
  });

  it('an empty layer goes without asking', async () => {
    const { shell, lists, b, manager } = show(false);
    await lists.layerHandlers.onDelete(b.uuid);
    expect([shell.dialogCalls, manager.layersList.includes(b), lists.layers.map((layer) => layer.name)]).toEqual([[], false, ['A']]);
    shell.uninstall();
  });

  it('deleting a hidden class shows its objects again', async () => {
    const { shell, lists, manager, washes, wash } = show(true);
    manager.setClassVisibility(washes.uuid, false);
    expect(wash.visible).toBe(false);
    await lists.classHandlers.onDelete(washes.uuid);
    expect([wash.visible, wash.classing]).toEqual([true, undefined]);
    shell.uninstall();
  });
});
