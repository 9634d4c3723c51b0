import { Box3, BoxGeometry, MathUtils, Mesh, Vector3, type Box3Helper, type Object3D } from 'three';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SceneManager } from '../core/scene-manager';
import { MVRFixture, MVRLayer, MVRTruss, TRANSFORM_GROUP_NAME } from '../scene-model';
import { inputEvent, installFakeDom } from '../testing/fake-dom';

afterEach(() => vi.unstubAllGlobals());

// Two layers, the second one moved; a fixture in each.
function show() {
  const dom = installFakeDom(800, 600);
  const onTransformChange = vi.fn();
  const manager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer, onTransformChange });
  const front = new MVRLayer('Front');
  const back = new MVRLayer('Back');
  back.position.set(0, 0, -4);
  const spot = new MVRFixture('Spot');
  spot.position.set(2, 1, 0);
  spot.add(new Mesh(new BoxGeometry()));
  const truss = new MVRTruss('Truss');
  truss.position.set(0, 1, 0);
  truss.add(new Mesh(new BoxGeometry()));
  front.add(spot);
  back.add(truss);
  manager.add(front, back);
  return { dom, manager, front, back, spot, truss, onTransformChange, controls: manager.transform.transformControls };
}

const world = (object: Object3D) => object.getWorldPosition(new Vector3());
const rounded = (vector: Vector3) => vector.toArray().map((value) => Number(value.toFixed(6)) + 0);

// Every node the true-parent view shows below the scene.
function displayedTree(manager: SceneManager): Object3D[] {
  const walk = (node: Object3D): Object3D[] => manager.transform.getDisplayChildren(node).flatMap((child) => [child, ...walk(child)]);
  return walk(manager);
}

describe('transform gizmo', () => {
  it.each([
    ['with the drag settled on release', true],
    ['without a release before the selection ends', false]
  ])('objects of two layers rotated together return to their own layers, %s', (_case, release) => {
    const { manager, front, back, spot, truss, controls } = show();
    manager.selection.selectMultiple([spot, truss]);
    const group = manager.transform.getTransformGroup() as Object3D;
    // Origins (2, 1, 0) and (0, 1, -4): the group sits at the centre (1, 1, -2).
    expect(rounded(group.position)).toEqual([1, 1, -2]);
    controls.dispatchEvent({ type: 'mouseDown', mode: 'rotate' });
    group.rotation.y = Math.PI / 2;
    controls.dispatchEvent({ type: 'objectChange' });
    if (release) controls.dispatchEvent({ type: 'mouseUp', mode: 'rotate' });
    manager.clearSelection();
    expect([spot.parent, truss.parent, manager.transform.getTransformGroup()]).toEqual([front, back, null]);
    expect(manager.children.some((child) => child.name === TRANSFORM_GROUP_NAME)).toBe(false);
    expect([rounded(world(spot)), rounded(world(truss))]).toEqual([
      [3, 1, -3],
      [-1, 1, -1]
    ]);
    expect([spot.rotation.y, truss.rotation.y].map((angle) => MathUtils.radToDeg(angle))).toEqual([90, 90].map((angle) => expect.closeTo(angle, 6)));
  });

  it('a release after a move regroups the members with their own rotation', () => {
    const { manager, spot, truss, controls } = show();
    manager.selection.selectMultiple([spot, truss]);
    const first = manager.transform.getTransformGroup() as Object3D;
    controls.dispatchEvent({ type: 'mouseDown', mode: 'rotate' });
    first.rotation.y = Math.PI / 2;
    controls.dispatchEvent({ type: 'objectChange' });
    controls.dispatchEvent({ type: 'mouseUp', mode: 'rotate' });
    const settled = manager.transform.getTransformGroup() as Object3D;
    expect([settled.rotation.y, MathUtils.radToDeg(spot.rotation.y), controls.object === settled]).toEqual([0, expect.closeTo(90, 6), true]);
    expect(manager.children.filter((child) => child.name === TRANSFORM_GROUP_NAME)).toEqual([settled]);
  });

  it('shows the members under their own parents while they sit in the group', () => {
    const { manager, front, back, spot, truss } = show();
    manager.selection.selectMultiple([spot, truss]);
    expect(spot.parent?.name).toBe(TRANSFORM_GROUP_NAME);
    expect([manager.transform.getTrueParent(spot), manager.transform.getTrueParent(truss)]).toEqual([front, back]);
    expect([manager.transform.getDisplayChildren(front), manager.transform.getDisplayChildren(back)]).toEqual([[spot], [truss]]);
    expect(displayedTree(manager).some((node) => node.name === TRANSFORM_GROUP_NAME)).toBe(false);
  });

  it('selecting the same objects again in another order keeps the group', () => {
    const { manager, spot, truss } = show();
    manager.selection.selectMultiple([spot, truss]);
    const group = manager.transform.getTransformGroup();
    const position = group?.position.clone();
    manager.selection.selectMultiple([truss, spot]);
    expect([manager.transform.getTransformGroup(), group?.position]).toEqual([group, position]);
  });

  it('follows the selection: one object, several, none', () => {
    const { manager, front, spot, truss, controls } = show();
    const helper = manager.transform.getTransformHelper();
    const box = () => manager.children.filter((child) => child.name === 'SelectionBoxHelper').length;
    manager.selection.selectObject(spot);
    expect([controls.object, helper.visible, box(), spot.parent]).toEqual([spot, true, 1, front]);
    manager.selection.selectMultiple([spot, truss]);
    expect([controls.object, box()]).toEqual([manager.transform.getTransformGroup(), 1]);
    manager.selection.selectObject(spot);
    expect([controls.object, spot.parent, manager.transform.getTransformGroup()]).toEqual([spot, front, null]);
    manager.clearSelection();
    expect([controls.object, helper.visible, box()]).toEqual([undefined, false, 0]);
  });

  it('each drag step marks the show dirty and reports the selection as moved; attaching and mode changes do not', () => {
    const { manager, spot, truss, controls, onTransformChange } = show();
    const changes: string[] = [];
    manager.subscribeToChanges((change) => changes.push(change));
    manager.selection.selectMultiple([spot, truss]);
    manager.setTransformMode('rotate');
    manager.clearSelection();
    manager.selection.selectObject(spot);
    expect(manager.hasUnsavedChanges()).toBe(false);
    spot.position.x = 3;
    controls.dispatchEvent({ type: 'objectChange' });
    expect([manager.hasUnsavedChanges(), onTransformChange.mock.calls, changes]).toEqual([true, [[[spot]]], ['moved']]);
  });

  it.each([
    ['moved', (group: Object3D) => group.position.set(3, 0, 1)],
    ['turned', (group: Object3D) => (group.rotation.y = Math.PI / 5)],
    ['scaled', (group: Object3D) => group.scale.set(2, 1, 1)]
  ])('the selection box of a drag step is the union of the world boxes of the objects %s', (_case, step) => {
    const { manager, spot, truss, controls } = show();
    spot.rotation.z = 0.4;
    manager.selection.selectMultiple([spot, truss]);
    controls.dispatchEvent({ type: 'mouseDown', mode: 'translate' });
    const group = manager.transform.getTransformGroup()!;
    for (let k = 0; k < 2; k++) {
      step(group);
      controls.dispatchEvent({ type: 'objectChange' });
    }
    const drawn = (manager.getObjectByName('SelectionBoxHelper') as Box3Helper).box;
    const expected = new Box3().setFromObject(spot).union(new Box3().setFromObject(truss));
    expect([...drawn.min.toArray(), ...drawn.max.toArray()]).toEqual([...expected.min.toArray(), ...expected.max.toArray()].map((v) => expect.closeTo(v, 9)));
  });

  it('a pointer drag of the gizmo moves in steps of 0.1 m with orbiting off, and swallows the click after it', () => {
    const { dom, manager, spot } = show();
    manager.selection.selectObject(spot);
    manager.camera.updateMatrixWorld();
    manager.updateMatrixWorld(true);
    const centre = world(spot).project(manager.camera);
    const [x, y] = [(centre.x + 1) * 400, (1 - centre.y) * 300];
    const pointer = (type: string, dx: number) => dom.canvas.dispatchEvent(inputEvent(type, { clientX: x + dx, clientY: y, buttons: 1 }));
    pointer('pointerdown', 0);
    const orbitingDuringDrag = manager.viewport.controls.enabled;
    pointer('pointermove', 37);
    pointer('pointerup', 37);
    const swallowing = manager.events.suppressNextClick;
    expect(spot.position.x).toBeGreaterThan(2);
    expect(spot.position.toArray().map((value) => Math.abs(value * 10 - Math.round(value * 10)) < 1e-9)).toEqual([true, true, true]);
    expect([orbitingDuringDrag, manager.viewport.controls.enabled, manager.hasUnsavedChanges(), swallowing]).toEqual([false, true, true, true]);
  });

  it('snaps along world axes', () => {
    const { manager, controls } = show();
    manager.setTransformMode('scale');
    const snaps = [controls.translationSnap, MathUtils.radToDeg(controls.rotationSnap ?? 0), controls.scaleSnap];
    expect([controls.space, manager.getTransformMode(), controls.mode, ...snaps]).toEqual(['world', 'scale', 'scale', 0.1, expect.closeTo(15, 9), 0.1]);
  });

  it('lists members under their true parents in the group\'s order, through forgotten parents and outside moves', () => {
    const { manager, front, back, spot, truss } = show();
    const lamp = new MVRFixture('Lamp');
    front.add(lamp);
    manager.selection.selectMultiple([truss, spot, lamp]);
    const { getDisplayChildren, getTrueParent } = manager.transform;
    expect([getDisplayChildren(front), getDisplayChildren(back)]).toEqual([[spot, lamp], [truss]]);
    manager.transform.forgetTransformGroupParents([spot]);
    expect([getTrueParent(spot), getDisplayChildren(front), getDisplayChildren(manager).at(-1)]).toEqual([manager, [lamp], spot]);
    back.attach(lamp);
    expect([getDisplayChildren(front), getDisplayChildren(back)]).toEqual([[], [lamp, truss]]);
  });

  it('a group rebuilt after an outside reparent takes the new parents', () => {
    const { manager, back, spot, truss } = show();
    manager.selection.selectMultiple([spot, truss]);
    manager.transform.forgetTransformGroupParents([spot]);
    back.attach(spot);
    manager.transform.resyncAfterExternalReparent();
    manager.clearSelection();
    expect(spot.parent).toBe(back);
  });
});
