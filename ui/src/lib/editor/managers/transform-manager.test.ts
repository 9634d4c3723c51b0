import { Box3, BoxGeometry, MathUtils, Mesh, Vector3, type Box3Helper, type Object3D } from 'three';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { buildShowData } from '$lib/services/mvr-export/export';
import { SceneManager } from '../core/scene-manager';
import { MVRFixture, MVRLayer, MVRTruss, resolveObjectColor } from '../scene-model';
import { serializeShow } from '../show-document';
import { commitCellThroughHistory } from '../table/cell-commit';
import { getObjectColumn } from '../columns/columns';
import { inputEvent, installFakeDom } from '../testing/fake-dom';
import { showChange, type ShowChange } from './show-change';

afterEach(() => vi.unstubAllGlobals());

const withMesh = <T extends Object3D>(object: T): T => {
  object.add(new Mesh(new BoxGeometry()));
  return object;
};

// A fixture in the front layer; in the moved back layer a truss turned a quarter about Y,
// holding a lamp one metre along the truss.
function show() {
  const dom = installFakeDom(800, 600);
  const onTransformChange = vi.fn();
  const manager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer, onTransformChange });
  const front = new MVRLayer('Front');
  front.userData.layerColor = '#ff0000';
  const back = new MVRLayer('Back');
  back.userData.layerColor = '#00ff00';
  back.position.set(0, 0, -4);
  const spot = withMesh(new MVRFixture('Spot'));
  spot.position.set(2, 1, 0);
  const truss = withMesh(new MVRTruss('Truss'));
  truss.position.set(0, 1, 0);
  truss.rotation.y = Math.PI / 2;
  const lamp = withMesh(new MVRFixture('Lamp'));
  lamp.position.set(1, 0, 0);
  truss.add(lamp);
  front.add(spot);
  back.add(truss);
  manager.add(front, back);
  manager.updateMatrixWorld(true);
  return { dom, manager, front, back, spot, truss, lamp, onTransformChange, controls: manager.transform.transformControls };
}

type Show = ReturnType<typeof show>;

const world = (object: Object3D) => object.getWorldPosition(new Vector3());
const rounded = (vector: Vector3 | { toArray(): number[] }) => vector.toArray().map((value) => Number(value.toFixed(6)) + 0);
const degrees = (object: Object3D) => rounded({ toArray: () => object.rotation.toArray().slice(0, 3).map((v) => MathUtils.radToDeg(v as number)) });

// One drag of the gizmo: press, the steps, release.
function drag({ controls }: Show, step: (pivot: Object3D) => void, { release = true } = {}) {
  controls.dispatchEvent({ type: 'mouseDown', mode: 'translate' });
  step(controls.object!);
  controls.dispatchEvent({ type: 'objectChange' });
  if (release) controls.dispatchEvent({ type: 'mouseUp', mode: 'translate' });
}

describe('transform gizmo on a multiple selection', () => {
  // The spot's origin is at (2, 1, 0), the lamp's at (0, 1, -5): the pivot is at (1, 1, -2.5).
  it.each([
    ['moved', (pivot: Object3D) => pivot.position.x += 1, [[3, 1, 0], [1, 1, -5]], { spot: [0, 0, 0], lamp: [0, 0, 0] }, [[1, 1, 1], [1, 1, 1]]],
    ['turned a quarter about Y', (pivot: Object3D) => (pivot.rotation.y = Math.PI / 2), [[3.5, 1, -3.5], [-1.5, 1, -1.5]], { spot: [0, 90, 0], lamp: [0, 90, 0] }, [[1, 1, 1], [1, 1, 1]]],
    ['scaled twice along X', (pivot: Object3D) => pivot.scale.set(2, 1, 1), [[3, 1, 0], [-1, 1, -5]], { spot: [0, 0, 0], lamp: [0, 0, 0] }, [[2, 1, 1], [1, 1, 2]]]
  ])('objects of a layer and of a turned truss %s stay under their own parents, during the drag and after', (_case, step, worlds, angles, scales) => {
    const scene = show();
    const { manager, front, spot, truss, lamp } = scene;
    manager.selection.selectMultiple([spot, lamp]);
    expect(rounded(scene.controls.object!.position)).toEqual([1, 1, -2.5]);
    drag(scene, step, { release: false });
    const seen = () => [spot.parent, lamp.parent, rounded(world(spot)), rounded(world(lamp))];
    expect(seen()).toEqual([front, truss, ...worlds]);
    scene.controls.dispatchEvent({ type: 'mouseUp', mode: 'translate' });
    manager.clearSelection();
    expect(seen()).toEqual([front, truss, ...worlds]);
    expect([degrees(spot), degrees(lamp)]).toEqual([angles.spot, angles.lamp]);
    expect([rounded(spot.scale), rounded(lamp.scale)]).toEqual(scales);
  });

  it('a plain move changes only positions: every angle stays exactly as it was', () => {
    const scene = show();
    const { manager, spot, lamp } = scene;
    spot.rotation.set(0.3, 1.1, -0.2);
    lamp.rotation.set(0.5, 0, 0.25);
    const angles = [spot.rotation.toArray(), lamp.rotation.toArray()];
    manager.selection.selectMultiple([spot, lamp]);
    drag(scene, (pivot) => pivot.position.set(4, 2, 1));
    expect([spot.rotation.toArray(), lamp.rotation.toArray()]).toEqual(angles);
  });

  it('after a drag the gizmo stands at the centre of the objects again, with no turn and unit scale', () => {
    const scene = show();
    scene.manager.selection.selectMultiple([scene.spot, scene.lamp]);
    drag(scene, (pivot) => (pivot.rotation.y = Math.PI / 2));
    const pivot = scene.controls.object!;
    expect([rounded(pivot.position), rounded(pivot.quaternion), rounded(pivot.scale)]).toEqual([[1, 1, -2.5], [0, 0, 0, 1], [1, 1, 1]]);
  });

  it('an object selected with the truss that holds it moves once, with the truss', () => {
    const scene = show();
    const { manager, truss, lamp } = scene;
    manager.selection.selectMultiple([truss, lamp]);
    drag(scene, (pivot) => pivot.position.x += 1);
    expect([rounded(world(truss)), rounded(world(lamp)), rounded(lamp.position)]).toEqual([[1, 1, -4], [1, 1, -5], [1, 0, 0]]);
  });

  it('every reader sees the selected objects where they are in the show, before and after a move', () => {
    const scene = show();
    const { manager, spot, lamp } = scene;
    const [posX, layer] = [getObjectColumn('positionX')!, getObjectColumn('layer')!];
    const readings = () => {
      const records = serializeShow(manager, { name: 'Show', created: '2026-01-01T00:00:00.000Z' }).objects;
      const exported = JSON.stringify(buildShowData(manager, '', { gdtfDir: '', mvrDir: '', files3dDir: '' }).show);
      return [spot, lamp].map((object) => ({
        parent: manager.transform.getTrueParent(object).name,
        listed: manager.transform.getDisplayChildren(object.parent!).includes(object),
        posX: posX.get(object),
        layer: layer.get(object),
        colour: resolveObjectColor(object, manager),
        record: records.find((record) => record.id === object.uuid),
        exported: exported.includes(object.uuid)
      }));
    };
    const unselected = readings();
    manager.selection.selectMultiple([spot, lamp]);
    expect(readings()).toEqual(unselected);
    expect(unselected.map(({ parent, posX, colour }) => [parent, posX, colour])).toEqual([['Front', 2, '#ff0000'], ['Truss', 1, '#00ff00']]);
    drag(scene, (pivot) => pivot.position.x += 1);
    // One metre along world X is one metre along the turned truss's Z.
    expect(readings().map(({ posX }) => posX)).toEqual([3, 1]);
    expect(rounded(lamp.position)).toEqual([1, 0, 1]);
  });

  it('selecting the same objects again, in another order, leaves the gizmo where it is', () => {
    const scene = show();
    const { manager, spot, lamp } = scene;
    manager.selection.selectMultiple([spot, lamp]);
    drag(scene, (pivot) => pivot.position.x += 0.5, { release: false });
    const pivot = scene.controls.object!;
    manager.selection.selectMultiple([lamp, spot]);
    expect([scene.controls.object, pivot.position.x]).toEqual([pivot, 1.5]);
  });
});

describe('transform gizmo', () => {
  it('follows the selection: one object, several, none; no pivot ever enters the scene', () => {
    const { manager, front, spot, lamp, controls } = show();
    const helper = manager.transform.getTransformHelper();
    const box = () => manager.children.filter((child) => child.name === 'SelectionBoxHelper').length;
    const sceneNodes = () => {
      const nodes: Object3D[] = [];
      manager.traverse((node) => nodes.push(node));
      return nodes;
    };
    const before = sceneNodes().length;
    manager.selection.selectObject(spot);
    expect([controls.object, helper.visible, box(), spot.parent]).toEqual([spot, true, 1, front]);
    manager.selection.selectMultiple([spot, lamp]);
    expect([controls.object === spot, controls.object?.parent === null, box()]).toEqual([false, false, 1]);
    expect(sceneNodes().includes(controls.object!)).toBe(false);
    expect(sceneNodes().length).toBe(before + 1);
    manager.selection.selectObject(spot);
    expect([controls.object, spot.parent]).toEqual([spot, front]);
    manager.clearSelection();
    expect([controls.object, helper.visible, box()]).toEqual([undefined, false, 0]);
  });

  it('each drag step marks the show dirty and reports the selection as moved; attaching and mode changes do not', () => {
    const { manager, spot, lamp, controls, onTransformChange } = show();
    const changes: ShowChange[] = [];
    manager.subscribeToChanges((change) => changes.push(change));
    manager.selection.selectMultiple([spot, lamp]);
    manager.setTransformMode('rotate');
    manager.clearSelection();
    manager.selection.selectObject(spot);
    expect(manager.hasUnsavedChanges()).toBe(false);
    spot.position.x = 3;
    controls.dispatchEvent({ type: 'objectChange' });
    expect([manager.hasUnsavedChanges(), onTransformChange.mock.calls, changes]).toEqual([true, [[[spot]]], [showChange.moved([spot])]]);
  });

  it.each([
    ['moved', (pivot: Object3D) => pivot.position.set(3, 0, 1)],
    ['turned', (pivot: Object3D) => (pivot.rotation.y = Math.PI / 5)],
    ['scaled', (pivot: Object3D) => pivot.scale.set(2, 1, 1)]
  ])('the selection box of a drag step is the union of the world boxes of the objects %s', (_case, step) => {
    const { manager, spot, lamp, controls } = show();
    spot.rotation.z = 0.4;
    manager.selection.selectMultiple([spot, lamp]);
    controls.dispatchEvent({ type: 'mouseDown', mode: 'translate' });
    for (let k = 0; k < 2; k++) {
      step(controls.object!);
      controls.dispatchEvent({ type: 'objectChange' });
    }
    const drawn = (manager.getObjectByName('SelectionBoxHelper') as Box3Helper).box;
    const expected = new Box3().setFromObject(spot).union(new Box3().setFromObject(lamp));
    expect([...drawn.min.toArray(), ...drawn.max.toArray()]).toEqual([...expected.min.toArray(), ...expected.max.toArray()].map((v) => expect.closeTo(v, 9)));
  });

  // What the user did elsewhere moved the selected objects; the next frame shows it.
  it.each([
    ['a property card', ({ manager, spot }: Show) => manager.objectEdits.edit([spot], () => (spot.position.x = 6))],
    ['a cell of the overlay', ({ manager, spot }: Show) => commitCellThroughHistory(manager, getObjectColumn('positionX')!, spot, 6)],
    ['undo', ({ dom, manager, spot }: Show) => {
      commitCellThroughHistory(manager, getObjectColumn('positionX')!, spot, 6);
      dom.nextFrame();
      manager.history.undo();
    }],
    ['a command of the toolbar', ({ manager }: Show) => manager.align('x', 'max')]
  ])('the gizmo and the box follow the selected objects moved by %s', (_case, act) => {
    for (const several of [false, true]) {
      const scene = show();
      const { dom, manager, spot, lamp, controls } = scene;
      manager.selection.selectMultiple(several ? [spot, lamp] : [spot]);
      act(scene);
      dom.nextFrame();
      const objects = several ? [spot, lamp] : [spot];
      const drawn = (manager.getObjectByName('SelectionBoxHelper') as Box3Helper).box;
      const expected = objects.reduce((box, object) => box.union(new Box3().setFromObject(object)), new Box3());
      expect(rounded(drawn.min)).toEqual(rounded(expected.min));
      const centre = new Box3().setFromPoints(objects.map(world)).getCenter(new Vector3());
      expect(rounded(world(controls.object!))).toEqual(rounded(centre));
    }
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
});
