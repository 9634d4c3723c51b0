import { Vector3, type Mesh, type MeshStandardMaterial, type Object3D } from 'three';
import { buildSelectSubmenu } from '../context-menu/select-submenu';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MVRFixture, MVRGroupObject, MVRLayer, MVRTruss } from '../scene-model';
import { installFakeDom } from '../testing/fake-dom';
import { deleteSelection } from '../page/scene-keys';
import { commitCellsThroughHistory } from '../table/cell-commit';
import { objectColumns } from '../columns/columns';
import { SceneManager } from './scene-manager';

afterEach(() => vi.restoreAllMocks());
afterEach(() => vi.unstubAllGlobals());

function sceneManager() {
  const dom = installFakeDom();
  const onObjectsRemoved = vi.fn();
  const toasts: string[] = [];
  const manager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer, onObjectsRemoved, onNotice: (text) => void toasts.push(text) });
  return { manager, onObjectsRemoved, toasts };
}

function placed(layer: MVRLayer, x: number, name = 'Spot'): MVRFixture {
  const fixture = new MVRFixture(name);
  fixture.position.set(x, 1, 0);
  layer.add(fixture);
  return fixture;
}

const world = (object: MVRFixture) => object.getWorldPosition(new Vector3()).toArray();

function labelNames(manager: SceneManager): void {
  manager.labelManager.setConfig({ enabled: true, slots: [{ position: 'top', columns: [{ id: 'mvrName', color: '#ffffff' }] }] });
}

// The names of the labelled objects under the root.
function labelledNames(manager: SceneManager, root: Object3D): string[] {
  const found: string[] = [];
  root.traverse((node) => {
    if (manager.labelManager.labelsOf(node).length > 0) found.push(node.name);
  });
  return found.sort();
}

describe('scene manager: layers, classes, positions and groups', () => {
  it.each([
    ['createLayer', (m: SceneManager) => m.createLayer('L')],
    ['setLayerVisibility', (m: SceneManager) => m.setLayerVisibility('none', false)],
    ['setLayerLocked', (m: SceneManager) => m.setLayerLocked('none', true)],
    ['renameLayer', (m: SceneManager) => m.renameLayer('none', 'x')],
    ['setLayerColor', (m: SceneManager) => m.setLayerColor('none', '#000000')],
    ['deleteLayer', (m: SceneManager) => m.deleteLayer('none')],
    ['createClass', (m: SceneManager) => m.createClass('C')],
    ['setClassVisibility', (m: SceneManager) => m.setClassVisibility('none', false)],
    ['deleteClass', (m: SceneManager) => m.deleteClass('none')],
    ['createPosition', (m: SceneManager) => m.createPosition('P')],
    ['autoCreatePositionsFromTrusses', (m: SceneManager) => m.autoCreatePositionsFromTrusses()],
    ['renameGroup', (m: SceneManager) => m.renameGroup('none', 'x')],
    ['ungroup', (m: SceneManager) => m.ungroup('none')],
    ['toggleLabels', (m: SceneManager) => m.toggleLabels()]
  ])('%s marks the show dirty, even for an unknown uuid', (_name, operation) => {
    const { manager } = sceneManager();
    const listener = vi.fn();
    manager.subscribeToChanges(listener);
    operation(manager);
    expect([manager.hasUnsavedChanges(), listener.mock.calls.length]).toEqual([true, 1]);
  });

  it('locking a layer takes exactly its objects out of the selection', () => {
    const { manager } = sceneManager();
    const locked = manager.createLayer('Locked') as MVRLayer;
    const open = manager.createLayer('Open') as MVRLayer;
    const [a, b, c] = [placed(locked, 0), placed(locked, 1), placed(open, 2)];
    manager.selection.selectMultiple([a, b, c]);
    manager.setLayerLocked(locked.uuid, true);
    expect(manager.getSelectedObjects()).toEqual([c]);
  });

  it('a deleted layer is reported whole and lets go of what was rigged in it; objects elsewhere keep their truss', () => {
    const { manager, onObjectsRemoved } = sceneManager();
    const layer = manager.createLayer('Rig') as MVRLayer;
    const truss = new MVRTruss('LX1');
    layer.add(truss);
    const inside = placed(layer, 1);
    const elsewhere = placed(manager.createLayer('Floor') as MVRLayer, 3);
    manager.riggingManager.attach(inside, truss);
    manager.riggingManager.attach(elsewhere, truss);
    manager.deleteLayer(layer.uuid);
    expect(onObjectsRemoved).toHaveBeenCalledWith([layer]);
    expect(inside.rigging).toBeUndefined();
    expect(elsewhere.rigging?.trussUuid).toBe(truss.uuid);
    expect(manager.layersList.map((entry) => entry.name)).toEqual(['Floor']);
  });

  // Two of the three multi-selected objects sit in layer A, where they stay while selected.
  it.each([
    ['Select > By Layer selects them', (m: SceneManager, a: MVRLayer) => {
      const byLayer = buildSelectSubmenu(m).find((item) => item.kind === 'submenu' && item.label === 'By Layer');
      const item = byLayer?.kind === 'submenu' ? byLayer.children.find((child) => child.kind === 'action' && child.label === 'A') : undefined;
      if (item?.kind === 'action') item.onClick();
      return m.getSelectedObjects();
    }, (spots: MVRFixture[]) => spots.slice(0, 2)],
    ['hiding the layer hides them and leaves the selection as it is', (m: SceneManager, a: MVRLayer) => {
      m.setLayerVisibility(a.uuid, false);
      return m.selection.getSelectedObjects().filter((o) => !m.layerManager.isEffectivelyHidden(o));
    }, (spots: MVRFixture[]) => [spots[2]]],
    ['deleting the layer takes them with it', (m: SceneManager, a: MVRLayer) => {
      m.deleteLayer(a.uuid);
      const left: Object3D[] = [];
      m.traverse((node) => node instanceof MVRFixture && left.push(node));
      return left;
    }, (spots: MVRFixture[]) => [spots[2]]]
  ])('with objects multi-selected, %s', (_case, act, expected) => {
    const { manager } = sceneManager();
    const a = manager.createLayer('A') as MVRLayer;
    const b = manager.createLayer('B') as MVRLayer;
    const spots = [placed(a, 0), placed(a, 1), placed(b, 2)];
    manager.selection.selectMultiple(spots);
    expect(spots.map((spot) => spot.parent)).toEqual([a, a, b]);
    expect(act(manager, a)).toEqual(expected(spots));
  });

  it('a layer colour change recolours the objects in the layer', () => {
    const { manager } = sceneManager();
    const layer = manager.createLayer('A') as MVRLayer;
    const truss = new MVRTruss('Pipe');
    layer.add(truss);
    manager.setLayerColor(layer.uuid, '#123456');
    const colours = new Set<string>();
    truss.traverse((node) => {
      const material = (node as Mesh).material as MeshStandardMaterial | undefined;
      if ((node as Mesh).isMesh && material?.color) colours.add(material.color.getHexString());
    });
    expect([layer.userData.layerColor, [...colours]]).toEqual(['#123456', ['123456']]);
  });

  it('grouping across two layers puts the group in the active third layer and says so', () => {
    const { manager, toasts } = sceneManager();
    const [a, b, c] = ['A', 'B', 'C'].map((name) => manager.createLayer(name) as MVRLayer);
    const [x, y] = [placed(a, 1), placed(b, 2)];
    manager.setActiveLayer(c.uuid);
    manager.selection.selectMultiple([x, y]);
    const group = manager.createGroup('Group 1', [x.uuid, y.uuid]);
    expect(group.parent).toBe(c);
    expect(manager.transform.getDisplayChildren(group)).toEqual([x, y]);
    expect([world(x), world(y)]).toEqual([[1, 1, 0], [2, 1, 0]]);
    expect(toasts).toEqual(['2 objects moved to layer "C"']);
  });

  it('with no active layer the group lands at the top of the scene', () => {
    const { manager, toasts } = sceneManager();
    const [a, b] = ['A', 'B'].map((name) => manager.createLayer(name) as MVRLayer);
    const [x, y] = [placed(a, 1), placed(b, 2)];
    manager.setActiveLayer(null);
    expect(manager.createGroup('G', [x.uuid, y.uuid]).parent).toBe(manager);
    expect(toasts).toEqual(['2 objects moved outside any layer — set an active layer first']);
  });

  it('objects of one layer are grouped in it, without a toast, and old empty groups dissolve', () => {
    const { manager, toasts } = sceneManager();
    const layer = manager.createLayer('A') as MVRLayer;
    const old = new MVRGroupObject('Old');
    layer.add(old);
    const x = placed(layer, 1);
    old.attach(x);
    const group = manager.createGroup('New', [x.uuid]);
    expect([group.parent, old.parent, toasts]).toEqual([layer, null, []]);
  });

  it('ungrouping selects the former members, keeps their places and removes the group', () => {
    const { manager } = sceneManager();
    const layer = manager.createLayer('A') as MVRLayer;
    const group = new MVRGroupObject('G');
    group.position.set(5, 0, 0);
    layer.add(group);
    const [x, y] = [placed(layer, 1), placed(layer, 2)];
    group.attach(x);
    group.attach(y);
    expect(manager.groupsList).toEqual([group]);
    const members = manager.ungroup(group.uuid);
    expect(members).toEqual([x, y]);
    expect(manager.getSelectedObjects()).toEqual([x, y]);
    expect([group.parent, manager.groupsList.length, world(x)]).toEqual([null, 0, [1, 1, 0]]);
  });

  it('taking out the last member dissolves the group; a member of a nested group goes to the top of its layer', () => {
    const { manager } = sceneManager();
    const layer = manager.createLayer('A') as MVRLayer;
    const outer = new MVRGroupObject('Outer');
    const inner = new MVRGroupObject('Inner');
    layer.add(outer);
    outer.add(inner);
    const [x, y] = [placed(layer, 1), placed(layer, 2)];
    inner.attach(x);
    outer.attach(y);
    expect(manager.groupManager.getGroupForObject(x.uuid)).toBe(inner);
    expect(manager.removeFromGroup(outer.uuid, [x.uuid])).toEqual([]);
    manager.removeFromGroup(inner.uuid, [x.uuid]);
    expect([x.parent, inner.parent, world(x)]).toEqual([layer, null, [1, 1, 0]]);
    manager.removeFromGroup(outer.uuid, [y.uuid]);
    expect(outer.parent).toBeNull();
  });

  it('adding to a group moves objects into its layer and never the group into itself', () => {
    const { manager } = sceneManager();
    const [a, b] = ['A', 'B'].map((name) => manager.createLayer(name) as MVRLayer);
    const group = new MVRGroupObject('G');
    a.add(group);
    const x = placed(b, 4);
    expect(manager.addToGroup(group.uuid, [x.uuid, group.uuid, a.uuid])).toEqual([x]);
    expect([x.parent, world(x)]).toEqual([group, [4, 1, 0]]);
  });

  it('a group emptied by other means stays listed with no members; selecting it selects nothing', () => {
    const { manager } = sceneManager();
    const layer = manager.createLayer('A') as MVRLayer;
    const group = new MVRGroupObject('G');
    layer.add(group);
    const x = placed(layer, 1);
    group.attach(x);
    manager.selectGroup(group.uuid);
    expect(manager.getSelectedObjects()).toEqual([x]);
    manager.clearSelection();
    group.remove(x);
    manager.selectGroup(group.uuid);
    expect([manager.groupsList, manager.getSelectedObjects()]).toEqual([[group], []]);
  });

  it('sees group members in their group while several objects are selected', () => {
    const { manager } = sceneManager();
    const layer = manager.createLayer('A') as MVRLayer;
    const group = new MVRGroupObject('G');
    layer.add(group);
    const [x, y] = [placed(layer, 1), placed(layer, 2)];
    group.attach(x);
    group.attach(y);
    manager.selection.selectMultiple([x, y]);
    expect(x.parent).toBe(group);
    expect(manager.groupsList).toEqual([group]);
    expect(manager.groupManager.getGroupForObject(x.uuid)).toBe(group);
    manager.removeFromGroup(group.uuid, [x.uuid, y.uuid]);
    expect([group.parent, manager.transform.getTrueParent(x), world(x)]).toEqual([null, layer, [1, 1, 0]]);
  });

  it('labels every fixture and truss at any depth, and drops the labels of a deleted layer', () => {
    const { manager } = sceneManager();
    labelNames(manager);
    const layer = manager.createLayer('A') as MVRLayer;
    const group = new MVRGroupObject('G');
    const truss = new MVRTruss('LX1');
    layer.add(group, truss);
    const fixture = placed(layer, 1);
    group.attach(fixture);
    manager.refreshLabels();
    expect(labelledNames(manager, layer)).toEqual(['LX1', 'Spot']);
    manager.deleteLayer(layer.uuid);
    expect(labelledNames(manager, layer)).toEqual([]);
  });

  it('a refresh for changed objects works out only their labels; a deleted selection loses its labels and gets them back on undo', () => {
    const { manager } = sceneManager();
    labelNames(manager);
    const layer = manager.createLayer('A') as MVRLayer;
    const [a, b, c] = [placed(layer, 0, 'A'), placed(layer, 1, 'B'), placed(layer, 2, 'C')];
    manager.refreshLabels();
    const labelsOf = (object: Object3D) => manager.labelManager.labelsOf(object);
    const [[aLabel], [bLabel]] = [labelsOf(a), labelsOf(b)];
    // Both names change; only the one said to have changed is drawn again.
    a.name = 'A2';
    b.name = 'B2';
    const everyLabel = vi.spyOn(manager.labelManager, 'updateFixtures');
    manager.refreshLabels([a]);
    expect([labelsOf(a)[0] === aLabel, labelsOf(b)[0] === bLabel]).toEqual([false, true]);
    manager.selection.selectMultiple([b, c]);
    deleteSelection(manager);
    expect([labelsOf(b), labelsOf(c)]).toEqual([[], []]);
    expect(labelledNames(manager, manager)).toEqual(['A2']);
    manager.history.undo();
    expect(labelledNames(manager, manager)).toEqual(['A2', 'B2', 'C']);
    manager.history.redo();
    expect(labelledNames(manager, manager)).toEqual(['A2']);
    // A table edit of the name, its undo and its redo each draw that label again.
    const name = objectColumns.find((column) => column.id === 'mvrName')!;
    const drawn = [labelsOf(a)[0]];
    commitCellsThroughHistory(manager, name, [{ obj: a, value: 'A3' }]);
    drawn.push(labelsOf(a)[0]);
    manager.history.undo();
    drawn.push(labelsOf(a)[0]);
    manager.history.redo();
    drawn.push(labelsOf(a)[0]);
    expect([new Set(drawn).size, a.name]).toEqual([4, 'A3']);
    expect(everyLabel).not.toHaveBeenCalled();
  });
});
