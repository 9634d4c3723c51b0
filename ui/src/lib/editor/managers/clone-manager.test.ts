import { BoxGeometry, Group, Mesh, Object3D, Scene, Vector3 } from 'three';
import { describe, expect, it } from 'vitest';
import { MVRFixture, MVRLayer, MVRTruss } from '../scene-model';
import { CloneManager } from './clone-manager';
import { CommandHistory } from './command-history';
import { RiggingManager } from './rigging-manager';

// A 10 m truss and fixtures 0.5 m long along it, the given ones selected.
function show(count: number) {
  const scene = new Scene();
  const layer = new MVRLayer('Rig');
  const truss = new MVRTruss('Front');
  truss.length = 10;
  truss.rebuildMesh();
  truss.position.y = 6;
  const fixtures = Array.from({ length: count }, (_, i) => {
    const fixture = new MVRFixture(`Spot ${i + 1}`);
    fixture.add(new Mesh(new BoxGeometry(0.5, 0.3, 0.3)));
    fixture.position.set(3 - i, 0, 1);
    return fixture;
  });
  layer.add(truss, ...fixtures);
  scene.add(layer);
  let selection: Object3D[] = [...fixtures];
  let dirty = 0;
  const history = new CommandHistory();
  const clones = new CloneManager({
    getSelectedObjects: () => selection,
    riggingManager: new RiggingManager(scene),
    history,
    files: { markDirty: () => dirty++ }
  });
  return { truss, fixtures, clones, history, select: (objects: Object3D[]) => (selection = objects), dirty: () => dirty };
}

const localX = (truss: Object3D, object: Object3D) => truss.worldToLocal(object.getWorldPosition(new Vector3())).x;

describe('distributions on a truss', () => {
  it('spreads the selection other than the truss over its length in order along it, undoably', () => {
    const { truss, fixtures, clones, history, select, dirty } = show(3);
    select([truss, ...fixtures]);
    expect(clones.distributeOnTruss(truss, { y: 0.145, z: -0.145 })).toBe(3);
    // the fixtures stood at x = 3, 2, 1: the leftmost gets the leftmost point
    expect(fixtures.map((f) => localX(truss, f))).toEqual([2.5, 0, -2.5].map((x) => expect.closeTo(x, 6)));
    expect(fixtures.every((f) => f.rigging?.trussUuid === truss.uuid)).toBe(true);
    expect(fixtures[0].rigging!.localPosition.slice(1)).toEqual([expect.closeTo(0.145, 6), expect.closeTo(-0.145, 6)]);
    expect(dirty()).toBeGreaterThan(0);
    expect(history.undoStack).toHaveLength(1);
    history.undo();
    expect(fixtures.map((f) => f.position.x)).toEqual([3, 2, 1]);
    expect(fixtures.some((f) => f.rigging)).toBe(false);
  });

  it('spreads between two points, or refuses a span too short and moves nothing', () => {
    const { truss, fixtures, clones, history } = show(3);
    expect(clones.distributeBetweenOnTruss(truss, 2, -4)).toEqual({ distributed: 3, overflow: false, attempted: 3 });
    expect(fixtures.map((f) => localX(truss, f))).toEqual([2, -1, -4].map((x) => expect.closeTo(x, 6)));

    const two = show(2);
    expect(two.clones.distributeBetweenOnTruss(two.truss, 0, 0.9)).toEqual({ distributed: 0, overflow: true, attempted: 2 });
    expect(two.fixtures.map((f) => f.position.x)).toEqual([3, 2]);
    expect(two.history.undoStack).toHaveLength(0);
    expect(two.clones.distributeBetweenOnTruss(two.truss, 0, 1)).toMatchObject({ distributed: 2 });
    expect(history.undoStack).toHaveLength(1);
  });

  it('undo puts the objects back in the world after the selection group gave them back to their layer', () => {
    const { truss, fixtures, clones, history } = show(2);
    const layer = fixtures[0].parent!;
    const selectionGroup = new Group();
    selectionGroup.position.set(2.5, 0, 1);
    layer.add(selectionGroup);
    for (const fixture of fixtures) selectionGroup.attach(fixture);
    clones.distributeOnTruss(truss);
    for (const fixture of fixtures) layer.attach(fixture);
    history.undo();
    expect(fixtures.map((f) => f.getWorldPosition(new Vector3()).toArray())).toEqual([
      [3, 0, 1],
      [2, 0, 1]
    ].map((point) => point.map((value) => expect.closeTo(value, 6))));
  });

  it('does nothing without a selection beside the truss', () => {
    const { truss, clones, select, history } = show(1);
    select([truss]);
    expect(clones.distributeOnTruss(truss)).toBe(0);
    expect(clones.distributeBetweenOnTruss(truss, -1, 1)).toEqual({ distributed: 0, overflow: false, attempted: 0 });
    expect(history.undoStack).toHaveLength(0);
  });
});
