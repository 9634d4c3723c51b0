import { BoxGeometry, Group, Matrix4, Mesh, MeshStandardMaterial, type InstancedMesh, type Object3D } from 'three';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { RemoveObjectsCommand } from '../commands/remove-objects';
import { switchFixtureType } from '../fixture-library/switch-fixture-type';
import { isEffectivelyHidden, isWithin, MVRFixture, MVRLayer, MVRTruss } from '../scene-model';
import { GDTFBridgeService } from '$lib/services/gdtf-bridge';
import { markSharedGeometry } from '$lib/services/model-templates';
import { installFakeDom } from '../testing/fake-dom';
import { drawsNothing, partColour } from './part-look';
import { SceneManager } from './scene-manager';

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

// Two fixture types' models (a body and a head each), shared by their copies.
const material = new MeshStandardMaterial({ color: 0x808080 });
function typeModel(width: number): Group {
  const model = new Group();
  const head = new Mesh(new BoxGeometry(width, 0.2, width), material);
  head.position.y = 0.3;
  model.add(new Mesh(new BoxGeometry(width, width, width), material), head);
  return model;
}
const types = [typeModel(0.4), typeModel(0.3)];
const trussPart = new BoxGeometry(3, 0.3, 0.3);

function fixtureOf(type: number, name: string, x: number): MVRFixture {
  const fixture = new MVRFixture(name);
  const model = markSharedGeometry(types[type].clone());
  model.userData.isGDTFFixture = true;
  fixture.add(model);
  fixture.position.set(x, 0, 0);
  return fixture;
}

// Two layers of fixtures of both types, three trusses with a fixture hanging on one: every
// part has copies enough to be drawn by a batch whatever the edit hides or removes.
function rig() {
  const dom = installFakeDom(800, 600);
  const manager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
  const front = new MVRLayer('Front');
  const back = new MVRLayer('Back');
  const fixtures = [0, 1, 2, 3, 4, 5, 6, 7].map((i) => fixtureOf(i % 2, `Spot ${i}`, i));
  front.add(...fixtures.slice(0, 4));
  back.add(...fixtures.slice(4));
  const trusses = [0, 1, 2].map((i) => {
    const truss = new MVRTruss(`Truss ${i}`);
    // A truss drawn from its model file, as the arena's are.
    truss.trussSource = 'mvr-geometry';
    truss.rebuildMesh();
    truss.add(markSharedGeometry(new Mesh(trussPart, material)));
    truss.position.set(i * 4, 3, 0);
    return truss;
  });
  front.add(...trusses);
  manager.add(front, back);
  manager.riggingManager.attach(fixtures[1], trusses[0], [1, -0.5, 0]);
  const mvrClass = manager.createClass('Wash', '#00ff00');
  fixtures[6].setClass(mvrClass.uuid);
  return { manager, front, back, fixtures, trusses, mvrClass };
}

type Rig = ReturnType<typeof rig>;

// A frame of the view as the editor draws it (no world matrix computed but by the editor): the
// batches' slots written, the show's draw calls counted as the renderer would make them (the
// batches drawing copies, and the stand-ins drawing parts alone).
function drawFrame({ manager }: Rig): { slots: number; drawCalls: number; batches: number } {
  manager.viewport.draw(manager.cameraManager.getActiveCamera());
  const batches = manager.partBatches.root.children.filter((batch) => (batch as Mesh & { count: number }).count > 0).length;
  const drawCalls = batches + manager.partBatches.standIns.root.children.length;
  return { slots: manager.partBatches.slotsWritten, drawCalls, batches };
}

// The world matrix that the node's place and its parents' give.
function placedWorld(node: Object3D): Matrix4 {
  const world = new Matrix4();
  for (let at: Object3D | null = node; at; at = at.parent) world.premultiply(new Matrix4().compose(at.position, at.quaternion, at.scale));
  return world;
}

const sameMatrix = (a: ArrayLike<number>, b: ArrayLike<number>) => Array.from(a).every((value, i) => Math.abs(value - b[i]) < 1e-6);

const meshesOf = (object: Object3D) => {
  const meshes: Mesh[] = [];
  object.traverse((node) => (node as Mesh).isMesh && meshes.push(node as Mesh));
  return meshes;
};

// The slots the objects' meshes take while shown.
const slotsOf = (objects: Object3D[]) => objects.flatMap(meshesOf).filter((mesh) => !drawsNothing(mesh)).length;
// Those of every fixture and truss of the rig.
const allSlots = (scene: Rig) => slotsOf([...scene.fixtures, ...scene.trusses]);

// Each mesh of each object as drawn: its slot holds its world matrix (the one its place gives,
// which picking reads too) and its colour while the object shows, and it has no slot while
// hidden, removed or drawing nothing (unlit rails). The rig's objects, and those an edit added.
function expectSlotsOfTheShow({ manager, fixtures, trusses }: Rig): void {
  const objects = new Set<Object3D>([...fixtures, ...trusses]);
  manager.traverse((node) => (node instanceof MVRFixture || node instanceof MVRTruss) && objects.add(node));
  let slotted = 0;
  for (const object of objects) {
    const shown = isWithin(object, manager) && !isEffectivelyHidden(object, manager.transform.getTrueParent);
    for (const mesh of meshesOf(object)) {
      const world = placedWorld(mesh).elements;
      if (isWithin(object, manager)) expect(sameMatrix(mesh.matrixWorld.elements, world), `${object.name} world matrix`).toBe(true);
      const slot = manager.partBatches.slotOf(mesh);
      expect(Boolean(slot), `${object.name} has a slot`).toBe(shown && !drawsNothing(mesh));
      if (!slot) continue;
      slotted += 1;
      expect(sameMatrix(slot.batch.instanceMatrix.array.slice(slot.index * 16, slot.index * 16 + 16), world), `${object.name} matrix`).toBe(true);
      const colour = partColour(mesh);
      const drawnColour = [...slot.batch.instanceColor!.array.slice(slot.index * 3, slot.index * 3 + 3)];
      expect(drawnColour, `${object.name} colour`).toEqual(colour ? [colour.r, colour.g, colour.b].map(Math.fround) : [1, 1, 1]);
    }
  }
  const instances = manager.partBatches.root.children.reduce((sum, batch) => sum + (batch as InstancedMesh).count, 0);
  expect(instances, 'every copy drawn is a mesh of the show').toBe(slotted);
}

// A drag step of the gizmo on the selection, as the transform manager hands it on.
function dragStep(scene: Rig, objects: Object3D[], dx: number): void {
  scene.manager.selection.selectMultiple(objects);
  for (const object of objects) object.position.x += dx;
  scene.manager.handleTransformChange(objects);
}

// A delete as the editor makes it: the command tells the scene manager what it removed.
function remove(scene: Rig, objects: Object3D[]): void {
  const { manager } = scene;
  manager.history.do(new RemoveObjectsCommand(objects, (changed) => manager.markChanged(changed)));
}

// An edit, its frame checked (each mesh that left a batch moved that batch's last slot into its
// own), and then the next step.
function thenAfter(scene: Rig, edit: () => void, slots: number, next: () => void): void {
  edit();
  expect(drawFrame(scene).slots).toBeLessThanOrEqual(slots);
  expectSlotsOfTheShow(scene);
  next();
}

function removeAndUndo(scene: Rig, objects: Object3D[]): void {
  thenAfter(scene, () => remove(scene, objects), 2 * slotsOf(objects), () => scene.manager.history.undo());
}

// The first fixture switched to the second fixture type, as the fixture library does it.
async function switchType(scene: Rig): Promise<void> {
  const template = { fixture: { name: 'Other', manufacturer: 'Maker', dmxModes: [{ name: 'Basic', channelCount: 4 }] }, sceneObject: types[1] };
  vi.spyOn(GDTFBridgeService, 'loadFixture').mockResolvedValue(template as never);
  await switchFixtureType(scene.manager, [scene.fixtures[0]], { manufacturer: 'Maker', name: 'Other', filePath: 'Maker@Other.gdtf' }, 'Basic');
}

describe('the batches after each edit', () => {
  // Each edit, and the most slots the frame after it may write: those of the objects it
  // changed, twice for objects leaving the batches (the slot each one's batch moved into it).
  it.each<[string, (scene: Rig) => void | Promise<void>, (scene: Rig) => number]>([
    ['nothing', () => {}, () => 0],
    ['a drag step of one fixture', (scene) => dragStep(scene, [scene.fixtures[0]], 0.5), () => 2],
    ['a drag step of several fixtures of two layers', (scene) => dragStep(scene, [scene.fixtures[2], scene.fixtures[5]], -0.25), () => 4],
    ['a drag step of a truss, its hung fixture re-placed', (scene) => dragStep(scene, [scene.trusses[0]], 1), () => 3],
    ['a layer colour', (scene) => scene.manager.setLayerColor(scene.back.uuid, '#ff0000'), (scene) => slotsOf([scene.back])],
    ['a class colour shown by colouring by class', (scene) => scene.manager.setColorSource('class'), allSlots],
    ['a hidden layer', (scene) => scene.manager.setLayerVisibility(scene.back.uuid, false), (scene) => 2 * slotsOf([scene.back])],
    [
      'a hidden layer shown again',
      (scene) => thenAfter(scene, () => scene.manager.setLayerVisibility(scene.back.uuid, false), 2 * slotsOf([scene.back]), () => scene.manager.setLayerVisibility(scene.back.uuid, true)),
      (scene) => slotsOf([scene.back])
    ],
    ['a hidden class', (scene) => scene.manager.setClassVisibility(scene.mvrClass.uuid, false), (scene) => 2 * slotsOf([scene.fixtures[6]])],
    [
      'a hidden class deleted, its objects shown again',
      (scene) => thenAfter(scene, () => scene.manager.setClassVisibility(scene.mvrClass.uuid, false), 2 * slotsOf([scene.fixtures[6]]), () => scene.manager.deleteClass(scene.mvrClass.uuid)),
      (scene) => slotsOf([scene.fixtures[6]])
    ],
    [
      'a view recalled',
      (scene) => {
        scene.manager.setLayerVisibility(scene.back.uuid, false);
        const view = scene.manager.saveView('Front only');
        scene.manager.setLayerVisibility(scene.back.uuid, true);
        drawFrame(scene);
        scene.manager.recallView(view.id);
      },
      (scene) => 2 * slotsOf([scene.back])
    ],
    ['a selection click', (scene) => scene.manager.selection.selectObject(scene.fixtures[3]), () => 0],
    ['a delete and its undo', (scene) => removeAndUndo(scene, [scene.fixtures[0], scene.trusses[1]]), (scene) => slotsOf([scene.fixtures[0], scene.trusses[1]])],
    [
      'a delete undone and redone',
      (scene) => {
        const removed = [scene.fixtures[4], scene.trusses[2]];
        removeAndUndo(scene, removed);
        thenAfter(scene, () => {}, slotsOf(removed), () => scene.manager.history.redo());
      },
      (scene) => 2 * slotsOf([scene.fixtures[4], scene.trusses[2]])
    ],
    [
      'a duplicate and its undo',
      (scene) => {
        scene.manager.selection.selectMultiple([scene.fixtures[2], scene.fixtures[3]]);
        thenAfter(scene, () => scene.manager.cloneManager.duplicate(), slotsOf([scene.fixtures[2], scene.fixtures[3]]), () => scene.manager.history.undo());
      },
      (scene) => 2 * slotsOf([scene.fixtures[2], scene.fixtures[3]])
    ],
    ['a fixture switched to another type', switchType, (scene) => 3 * slotsOf([scene.fixtures[0]])],
    [
      'a fixture switched to another type and back',
      async (scene) => {
        await switchType(scene);
        thenAfter(scene, () => {}, 3 * slotsOf([scene.fixtures[0]]), () => scene.manager.history.undo());
      },
      (scene) => 3 * slotsOf([scene.fixtures[0]])
    ],
    ['labels turned on', (scene) => void scene.manager.toggleLabels(), () => 0],
    ['the grid and the background', (scene) => (scene.manager.setGridSize(40), scene.manager.setBackgroundColor('#223344')), () => 0],
    ['the wireframe render mode', (scene) => scene.manager.setRenderMode('wireframe'), allSlots],
    ['the x-ray render mode', (scene) => scene.manager.setRenderMode('xray'), allSlots]
  ])('%s', async (_case, edit, slots) => {
    const scene = rig();
    drawFrame(scene);
    await edit(scene);
    const { drawCalls, batches, slots: written } = drawFrame(scene);
    expectSlotsOfTheShow(scene);
    expect(drawCalls).toBe(batches);
    expect(written).toBeLessThanOrEqual(slots(scene));
    expect(drawFrame(scene).slots, 'a frame with nothing changed after it').toBe(0);
  });

  it.each<[string, (scene: Rig) => void, number]>([
    ['a frame with nothing changed', () => {}, 0],
    ['a selection click', (scene) => scene.manager.selection.selectObject(scene.fixtures[3]), 0],
    ['the camera moved', (scene) => scene.manager.viewport.controls.dispatchEvent({ type: 'change' }), 0],
    ['a drag step of one fixture: its two parts', (scene) => dragStep(scene, [scene.fixtures[0]], 0.5), 2],
    ['a drag step of a truss: its part and its hung fixture’s two', (scene) => dragStep(scene, [scene.trusses[0]], 1), 3]
  ])('%s writes only the slots it changed', (_case, edit, written) => {
    const scene = rig();
    drawFrame(scene);
    edit(scene);
    expect(drawFrame(scene).slots).toBe(written);
    expectSlotsOfTheShow(scene);
  });
});
