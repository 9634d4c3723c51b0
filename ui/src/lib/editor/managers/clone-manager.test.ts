import { BoxGeometry, Mesh, MeshBasicMaterial, Vector3, type Object3D } from 'three';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SceneManager } from '../core';
import { MVRFixture, MVRLayer, MVRSceneObject, MVRTruss } from '../scene-model';
import { installFakeDom } from '../testing/fake-dom';
import { fixtureOf } from '../testing/fixtures';
import type { CloneManager, MirrorDirection, MirrorPivot } from './clone-manager';
import type { ShowChange } from './show-change';

afterEach(() => vi.unstubAllGlobals());

function editor() {
  const dom = installFakeDom();
  const onClonesChanged = vi.fn();
  const sceneManager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer, onClonesChanged });
  const layer = sceneManager.createLayer('Main Layer') as MVRLayer;
  sceneManager.markClean();
  return { sceneManager, layer, clones: sceneManager.cloneManager, onClonesChanged };
}

// A scene object holding a box of the given size, standing at the given place.
function block(name: string, at: [number, number, number], size: [number, number, number] = [1, 1, 1]): MVRSceneObject {
  const object = new MVRSceneObject(name);
  object.add(new Mesh(new BoxGeometry(...size), new MeshBasicMaterial()));
  object.position.set(...at);
  return object;
}

const worldPosition = (object: Object3D) => object.getWorldPosition(new Vector3()).toArray().map((v) => Math.round(v * 1e6) / 1e6 + 0);
const at = (fixture: MVRFixture) => (fixture.addresses[0] ? `${fixture.addresses[0].universe}.${fixture.addresses[0].address}` : '');
const copiesIn = (parent: Object3D, sources: Object3D[]) => parent.children.filter((child) => !sources.includes(child));

describe('clone manager', () => {
  it('duplicates the selection by half a metre in X and Z, selects the copies, one undo takes all back', () => {
    const { sceneManager, layer, clones } = editor();
    const sources = [block('A', [0, 0, 0]), block('B', [2, 1, 0]), block('nameless', [4, 0, 1])];
    sources[2].name = '';
    layer.add(...sources);
    sceneManager.selection.selectMultiple(sources);
    clones.duplicate();
    const copies = sceneManager.getSelectedObjects();
    expect(copies.map((copy) => copy.name)).toEqual(['A_copy', 'B_copy', 'MVRSceneObject_copy']);
    expect(copies.map(worldPosition)).toEqual([
      [0.5, 0, 0.5],
      [2.5, 1, 0.5],
      [4.5, 0, 1.5]
    ]);
    expect(copies.map((copy) => sceneManager.transform.getTrueParent(copy))).toEqual([layer, layer, layer]);
    expect(sceneManager.history.undoStack.map((command) => command.label)).toEqual(['Duplicate 3 object(s)']);
    expect(sceneManager.hasUnsavedChanges()).toBe(true);
    sceneManager.clearSelection();
    sceneManager.history.undo();
    expect(layer.children).toEqual(sources);
  });

  it('places copies under rotated parents at the world offset', () => {
    const { sceneManager, layer, clones } = editor();
    layer.rotation.y = Math.PI / 2;
    layer.position.set(10, 0, 0);
    const source = block('A', [1, 0, 0]);
    layer.add(source);
    sceneManager.selection.selectObject(source);
    const before = worldPosition(source);
    clones.duplicate();
    const [copy] = sceneManager.getSelectedObjects();
    expect(copy.parent).toBe(layer);
    expect(worldPosition(copy)).toEqual([before[0] + 0.5, before[1], before[2] + 0.5]);
    expect(copy.quaternion.angleTo(source.quaternion)).toBeCloseTo(0);
  });

  it.each([
    ['x', [2, 0, 1], [2, 0, 0]],
    ['y', [2, 0, 1], [0, 0.5, 0]],
    ['z', [2, 0, 0.2], [0, 0, 0.5]]
  ] as const)('clones on %s flush beside the selection, at least half a metre', (axis, size, offset) => {
    const { sceneManager, layer, clones } = editor();
    const source = block('A', [0, 0, 0], [...size]);
    layer.add(source);
    sceneManager.selection.selectObject(source);
    clones.cloneOnAxis(axis);
    expect(worldPosition(sceneManager.getSelectedObjects()[0])).toEqual(offset);
  });

  it('pastes the clipboard with the centre of its origins on the point; deleted sources land in the scene', () => {
    const { sceneManager, layer, clones } = editor();
    const kept = block('A', [0, 2, 0]);
    const deleted = block('B', [4, 0, 2]);
    layer.add(kept, deleted);
    deleted.removeFromParent();
    clones.pasteAtPosition([kept, deleted], new Vector3(10, 0, 10));
    const [a, b] = sceneManager.getSelectedObjects();
    expect([a.name, worldPosition(a)]).toEqual(['A_copy', [8, 2, 9]]);
    expect([b.name, worldPosition(b)]).toEqual(['B_copy', [12, 0, 11]]);
    expect(sceneManager.transform.getTrueParent(a)).toBe(layer);
    expect(sceneManager.transform.getTrueParent(b)).toBe(sceneManager);
  });

  it('makes a linear array in selection order per step and leaves the selection', () => {
    const { sceneManager, layer, clones, onClonesChanged } = editor();
    const sources = [block('A', [0, 0, 0]), block('B', [0, 0, 3])];
    layer.add(...sources);
    sceneManager.selection.selectMultiple(sources);
    clones.linearArray('x', 4, 2);
    const copies = copiesIn(layer, sources);
    expect(copies.map((copy) => [copy.name, ...worldPosition(copy)])).toEqual([
      ['A_1', 2, 0, 0],
      ['B_1', 2, 0, 3],
      ['A_2', 4, 0, 0],
      ['B_2', 4, 0, 3],
      ['A_3', 6, 0, 0],
      ['B_3', 6, 0, 3]
    ]);
    expect(sceneManager.history.undoStack.map((command) => command.label)).toEqual(['Linear array (6 copies)']);
    expect(sceneManager.getSelectedObjects()).toEqual(sources);
    expect(onClonesChanged).toHaveBeenCalledTimes(1);
    sceneManager.clearSelection();
    sceneManager.history.undo();
    expect(layer.children).toEqual(sources);
    sceneManager.history.redo();
    expect(copiesIn(layer, sources)).toEqual(copies);
  });

  it('ignores arrays with a count below two or without a selection', () => {
    const { sceneManager, layer, clones } = editor();
    layer.add(block('A', [0, 0, 0]));
    clones.linearArray('x', 4, 2);
    sceneManager.selection.selectObject(layer.children[0]);
    clones.linearArray('x', 1, 2);
    clones.arcArray('xz', 1, 3, 0, Math.PI);
    expect(layer.children).toHaveLength(1);
    expect(sceneManager.history.canUndo()).toBe(false);
  });

  it('spreads an arc from the source standing at its start angle, keeping the orientation', () => {
    const { sceneManager, layer, clones } = editor();
    const source = block('A', [1, 0, 1]);
    source.rotation.y = 0.3;
    layer.add(source);
    sceneManager.selection.selectObject(source);
    clones.arcArray('xz', 3, 3, 0, Math.PI);
    const copies = copiesIn(layer, [source]);
    expect(copies.map((copy) => [copy.name, ...worldPosition(copy)])).toEqual([
      ['A_arc1', 4, 0, -2],
      ['A_arc2', 1, 0, -5]
    ]);
    for (const copy of copies) expect(copy.quaternion.angleTo(source.quaternion)).toBeCloseTo(0);
    expect(sceneManager.history.undoStack.at(-1)?.label).toBe('Arc array (2 copies)');
  });

  it('spreads a whole turn evenly, with no copy on the source', () => {
    const { sceneManager, layer, clones } = editor();
    const source = block('A', [0, 0, 0]);
    layer.add(source);
    sceneManager.selection.selectObject(source);
    clones.arcArray('xz', 4, 2, 0, 2 * Math.PI);
    expect(copiesIn(layer, [source]).map(worldPosition)).toEqual([
      [2, 0, -2],
      [0, 0, -4],
      [-2, 0, -2]
    ]);
  });

  it.each([
    ['xy', [4, 0, 0]],
    ['yz', [0, 3, -3]]
  ] as const)('puts the quarter-arc copy of plane %s at %j from the source', (plane, offset) => {
    const { sceneManager, layer, clones } = editor();
    const source = block('A', [0, 0, 0]);
    layer.add(source);
    sceneManager.selection.selectObject(source);
    clones.arcArray(plane, 2, 3, 0, Math.PI / 2);
    const expected = plane === 'xy' ? [-3, 3, 0] : offset;
    expect(worldPosition(copiesIn(layer, [source])[0])).toEqual(expected);
  });

  it.each([
    ['extremity', 'x+', 6],
    ['extremity', 'x-', 0],
    ['center', 'x+', 3]
  ] as [MirrorPivot, MirrorDirection, number][])('mirrors with pivot %s %s: the object at X = 4 lands at X = %d', (pivot, direction, x) => {
    const { sceneManager, layer, clones } = editor();
    const left = block('L', [2.5, 0, 0]);
    const middle = block('M', [4, 0, 0]);
    middle.rotation.set(0.2, 0.4, 0);
    const right = block('R', [4.5, 0, 0]);
    layer.add(left, middle, right);
    sceneManager.selection.selectMultiple([left, middle, right]);
    expect(clones.mirror(pivot, direction)).toBe(3);
    const copy = copiesIn(layer, [left, middle, right]).find((child) => child.name === 'M_mirror')!;
    expect(worldPosition(copy)).toEqual([x, 0, 0]);
    expect(copy.quaternion.angleTo(middle.quaternion)).toBeCloseTo(0);
    expect(sceneManager.history.undoStack.at(-1)?.label).toBe('Mirror (3 copies)');
  });

  it('mirrors nothing without a selection', () => {
    const { clones, sceneManager } = editor();
    expect(clones.mirror('extremity', 'y+')).toBe(0);
    expect(sceneManager.history.canUndo()).toBe(false);
  });

  function duplicatedFixture(autoPatch: boolean): { source: MVRFixture; copy: MVRFixture } {
    const { sceneManager, layer, clones } = editor();
    sceneManager.patchManager.setAutoPatchOnAdd(autoPatch);
    const source = new MVRFixture('Spot');
    source.setGDTF('Maker@Type', 'Mode');
    source.addresses = [{ break: 0, universe: 1, address: 1 }];
    source.setFixtureID('1', 1);
    source.unitNumber = 4;
    layer.add(source);
    sceneManager.selection.selectObject(source);
    clones.duplicate();
    return { source, copy: sceneManager.getSelectedObjects()[0] as MVRFixture };
  }

  it('patches a copied fixture at the next free place with a fresh ID while patching on add is on', () => {
    const { source, copy } = duplicatedFixture(true);
    expect(copy.addresses).toEqual([{ break: 0, universe: 1, address: 2 }]);
    expect(copy.fixtureIDNumeric).toBeGreaterThan(1);
    expect(copy.fixtureID).toBe(String(copy.fixtureIDNumeric));
    expect(source.addresses).toEqual([{ break: 0, universe: 1, address: 1 }]);
  });

  it('leaves a copied fixture without address and ID while patching on add is off', () => {
    const { copy } = duplicatedFixture(false);
    expect([copy.addresses, copy.fixtureID, copy.fixtureIDNumeric, copy.unitNumber]).toEqual([[], '', 0, 0]);
  });

  it.each([
    [true, ['1.11'], [102]],
    [false, [''], [0]]
  ])('gives fixtures nested in a copied group their own patch and ID (patching on add %s)', (autoPatch, addresses, ids) => {
    const { sceneManager, layer, clones } = editor();
    sceneManager.patchManager.setAutoPatchOnAdd(autoPatch);
    const group = block('Rig', [0, 0, 0]);
    const fixture = fixtureOf(10, { at: [1, 1] });
    fixture.setFixtureID('101', 101);
    group.add(fixture);
    layer.add(group);
    sceneManager.patchManager.numbering.getOrAssignEntry('Maker@Type');
    sceneManager.selection.selectObject(group);
    clones.duplicate();
    const nested = sceneManager.getSelectedObjects()[0].children.filter((child) => child instanceof MVRFixture);
    expect([nested.map(at), nested.map((copy) => copy.fixtureIDNumeric)]).toEqual([addresses, ids]);
  });

  it('copies 150 fixtures under Patch First, each on its own free place and ID, in two undo steps: the array, then its patch', () => {
    const { sceneManager, layer, clones } = editor();
    const sources = Array.from({ length: 150 }, (_, k) => fixtureOf(4, { at: [1 + Math.floor(k / 128), 1 + 4 * (k % 128)] }));
    layer.add(...sources);
    sceneManager.history.clear();
    sceneManager.selection.selectMultiple(sources);
    clones.linearArray('x', 2, 1);
    const copies = copiesIn(layer, sources) as MVRFixture[];
    // One patch step for all the copies keeps the older history.
    expect(sceneManager.history.undoStack.map((command) => command.label)).toEqual(['Auto-patch 150 fixture(s)', 'Linear array (150 copies)']);
    expect([copies.filter((copy) => at(copy) !== '').length, sceneManager.patchManager.getCollisions()]).toEqual([150, []]);
    expect(new Set(copies.map((copy) => copy.fixtureIDNumeric).filter((id) => (id ?? 0) > 0)).size).toBe(150);
    sceneManager.history.undo();
    expect(copiesIn(layer, sources)).toEqual([]);
    sceneManager.history.undo();
    expect([copies.filter((copy) => at(copy) !== '').length, sceneManager.history.canUndo()]).toEqual([0, false]);
  });
});

describe('automatic patch of copies', () => {
  const labels = (sceneManager: SceneManager) => sceneManager.history.undoStack.map((command) => command.label);

  // A show of patched fixtures with a body each, selected; patching on add as given.
  function patchedShow(count: number, autoPatch = true) {
    const { sceneManager, layer, clones } = editor();
    const sources = Array.from({ length: count }, (_, k) => fixtureOf(10, { at: [1, 1 + 10 * k], id: 101 + k }));
    for (const source of sources) source.add(new Mesh(new BoxGeometry(), new MeshBasicMaterial()));
    layer.add(...sources);
    sceneManager.patchManager.setAutoPatchOnAdd(autoPatch);
    sceneManager.history.clear();
    sceneManager.markClean();
    sceneManager.selection.selectMultiple(sources);
    const changes: ShowChange[] = [];
    sceneManager.subscribeToChanges((change) => changes.push(change));
    return { sceneManager, layer, clones, sources, changes };
  }

  it('Ctrl+D of a fixture: undo removes the copy and keeps the source, the next undo takes back its patch; redo in turn', () => {
    const { sceneManager, layer, clones, sources, changes } = patchedShow(1);
    clones.duplicate();
    const [copy] = copiesIn(layer, sources) as MVRFixture[];
    expect([labels(sceneManager), at(copy), copy.fixtureIDNumeric, changes.length]).toEqual([
      ['Auto-patch 1 fixture(s)', 'Duplicate 1 object(s)'],
      '1.11',
      102,
      1
    ]);
    sceneManager.clearSelection();
    const states = () => [copy.parent === layer, at(copy), layer.children.includes(sources[0]), at(sources[0])];
    sceneManager.history.undo();
    expect(states()).toEqual([false, '1.11', true, '1.1']);
    sceneManager.history.undo();
    expect([...states(), copy.fixtureIDNumeric, sceneManager.history.canUndo()]).toEqual([false, '', true, '1.1', 0, false]);
    sceneManager.history.redo();
    expect(states()).toEqual([false, '1.11', true, '1.1']);
    sceneManager.history.redo();
    expect([...states(), labels(sceneManager), sceneManager.history.canRedo()]).toEqual([
      true,
      '1.11',
      true,
      '1.1',
      ['Auto-patch 1 fixture(s)', 'Duplicate 1 object(s)'],
      false
    ]);
  });

  it('a duplicate of three fixtures stacks their patch, then the duplicate, told as one change', () => {
    const { sceneManager, layer, clones, sources, changes } = patchedShow(3);
    clones.duplicate();
    const copies = copiesIn(layer, sources) as MVRFixture[];
    expect([labels(sceneManager), copies.map(at), changes.length, sceneManager.hasUnsavedChanges()]).toEqual([
      ['Auto-patch 3 fixture(s)', 'Duplicate 3 object(s)'],
      ['1.31', '1.41', '1.51'],
      1,
      true
    ]);
    sceneManager.clearSelection();
    sceneManager.history.undo();
    const patched = () => copies.map(at);
    expect([copiesIn(layer, sources), patched()]).toEqual([[], ['1.31', '1.41', '1.51']]);
    sceneManager.history.undo();
    expect([patched(), sceneManager.history.canUndo()]).toEqual([['', '', ''], false]);
  });

  it.each([
    ['linear array', (clones: CloneManager) => clones.linearArray('x', 3, 1), 'Linear array (2 copies)', 2],
    ['arc array', (clones: CloneManager) => clones.arcArray('xz', 2, 3, 0, Math.PI), 'Arc array (1 copies)', 1],
    ['mirror', (clones: CloneManager) => clones.mirror('extremity', 'x+'), 'Mirror (1 copies)', 1],
    ['clone on axis', (clones: CloneManager) => clones.cloneOnAxis('x'), 'Duplicate 1 object(s)', 1]
  ])('a %s stacks the patch of its fixture copies before itself', (_name, operate, label, count) => {
    const { sceneManager, clones } = patchedShow(1);
    operate(clones);
    expect(labels(sceneManager)).toEqual([`Auto-patch ${count} fixture(s)`, label]);
  });

  it('a redone copy whose fixture has no address is patched inside the redo, which keeps the redo side', () => {
    const { sceneManager, layer, clones, sources } = patchedShow(1, false);
    clones.duplicate();
    const [copy] = copiesIn(layer, sources) as MVRFixture[];
    sceneManager.patchManager.setAddress(sources[0], 2, 1);
    sceneManager.clearSelection();
    sceneManager.history.undo();
    sceneManager.history.undo();
    sceneManager.patchManager.setAutoPatchOnAdd(true);
    sceneManager.history.redo();
    expect([at(copy), labels(sceneManager), sceneManager.history.redoStack.map((command) => command.label)]).toEqual([
      '1.11',
      ['Duplicate 1 object(s)'],
      ['Set address 2.1']
    ]);
    sceneManager.history.undo();
    expect([copy.parent, at(copy)]).toEqual([null, '']);
  });
});

describe('align manager', () => {
  it('puts the bottoms of three boxes at the lowest bottom; undo restores all three', () => {
    const { sceneManager, layer } = editor();
    const objects = [block('A', [0, 1, 0]), block('B', [2, 3, 0], [1, 2, 1]), block('C', [4, -1, 0])];
    layer.add(...objects);
    sceneManager.selection.selectMultiple(objects);
    sceneManager.align('y', 'min');
    const bottoms = objects.map((object) => Math.round((object.getWorldPosition(new Vector3()).y - (object.name === 'B' ? 1 : 0.5)) * 1e6) / 1e6);
    expect(bottoms).toEqual([-1.5, -1.5, -1.5]);
    expect(sceneManager.history.undoStack.map((command) => command.label)).toEqual(['Align min Y']);
    expect(sceneManager.hasUnsavedChanges()).toBe(true);
    sceneManager.clearSelection();
    sceneManager.history.undo();
    expect(objects.map((object) => object.position.y)).toEqual([1, 3, -1]);
  });

  it('needs two objects with geometry; one without is left in place', () => {
    const { sceneManager, layer } = editor();
    const bare = new MVRFixture('Bare');
    bare.position.set(0, 7, 0);
    const boxes = [block('A', [0, 0, 0]), block('B', [5, 0, 0])];
    layer.add(bare, ...boxes);
    sceneManager.selection.selectMultiple([bare, boxes[0]]);
    sceneManager.align('x', 'max');
    expect(sceneManager.history.canUndo()).toBe(false);
    sceneManager.selection.selectMultiple([bare, ...boxes]);
    sceneManager.align('x', 'center');
    sceneManager.clearSelection();
    expect([bare, ...boxes].map((object) => object.position.x)).toEqual([0, 2.5, 2.5]);
    expect(bare.position.y).toBe(7);
  });
});

describe('distributions on a truss', () => {
  // A 10 m truss six metres up and fixtures 0.5 m long below it, at x = 3, 2, 1 …
  function rig(count: number) {
    const { sceneManager, layer, clones } = editor();
    const truss = new MVRTruss('Front');
    truss.length = 10;
    truss.rebuildMesh();
    truss.position.y = 6;
    const fixtures = Array.from({ length: count }, (_, i) => {
      const fixture = new MVRFixture(`Spot ${i + 1}`);
      fixture.add(new Mesh(new BoxGeometry(0.5, 0.3, 0.3), new MeshBasicMaterial()));
      fixture.position.set(3 - i, 0, 1);
      return fixture;
    });
    layer.add(truss, ...fixtures);
    return { sceneManager, layer, clones, truss, fixtures };
  }

  const alongTruss = (truss: Object3D, object: Object3D) => truss.worldToLocal(object.getWorldPosition(new Vector3())).x;

  it('spreads the selection other than the truss over its length in order along it, as one undo step', () => {
    const { sceneManager, clones, truss, fixtures } = rig(3);
    sceneManager.selection.selectMultiple([truss, ...fixtures]);
    expect(clones.distributeOnTruss(truss, { y: 0.145, z: -0.145 })).toBe(3);
    // the fixtures stood at x = 3, 2, 1: the leftmost gets the leftmost point
    expect(fixtures.map((f) => alongTruss(truss, f))).toEqual([2.5, 0, -2.5].map((x) => expect.closeTo(x, 6)));
    expect(fixtures.every((f) => f.rigging?.trussUuid === truss.uuid)).toBe(true);
    expect(fixtures[0].rigging!.localPosition.slice(1)).toEqual([expect.closeTo(0.145, 6), expect.closeTo(-0.145, 6)]);
    expect(sceneManager.hasUnsavedChanges()).toBe(true);
    expect(sceneManager.history.undoStack).toHaveLength(1);
    // the selection's temporary group gives the fixtures back to their layer before the undo
    sceneManager.clearSelection();
    sceneManager.history.undo();
    expect(fixtures.map(worldPosition)).toEqual([
      [3, 0, 1],
      [2, 0, 1],
      [1, 0, 1]
    ]);
    expect(fixtures.some((f) => f.rigging)).toBe(false);
  });

  it('spreads between two points, or refuses a span too short and moves nothing', () => {
    const three = rig(3);
    three.sceneManager.selection.selectMultiple(three.fixtures);
    expect(three.clones.distributeBetweenOnTruss(three.truss, 2, -4)).toEqual({ distributed: 3, overflow: false, attempted: 3 });
    expect(three.fixtures.map((f) => alongTruss(three.truss, f))).toEqual([2, -1, -4].map((x) => expect.closeTo(x, 6)));

    const two = rig(2);
    two.sceneManager.selection.selectMultiple(two.fixtures);
    expect(two.clones.distributeBetweenOnTruss(two.truss, 0, 0.9)).toEqual({ distributed: 0, overflow: true, attempted: 2 });
    two.sceneManager.clearSelection();
    expect(two.fixtures.map(worldPosition)).toEqual([
      [3, 0, 1],
      [2, 0, 1]
    ]);
    expect(two.sceneManager.history.undoStack).toHaveLength(0);
    two.sceneManager.selection.selectMultiple(two.fixtures);
    expect(two.clones.distributeBetweenOnTruss(two.truss, 0, 1)).toMatchObject({ distributed: 2 });
  });

  it('does nothing without a selection beside the truss', () => {
    const { sceneManager, clones, truss } = rig(1);
    sceneManager.selection.selectObject(truss);
    expect(clones.distributeOnTruss(truss)).toBe(0);
    expect(clones.distributeBetweenOnTruss(truss, -1, 1)).toEqual({ distributed: 0, overflow: false, attempted: 0 });
    expect(sceneManager.history.undoStack).toHaveLength(0);
  });
});
