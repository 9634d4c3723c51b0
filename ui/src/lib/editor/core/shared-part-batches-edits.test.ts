import { BoxGeometry, Group, Matrix4, Mesh, MeshStandardMaterial, type InstancedMesh, type Object3D } from 'three';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { RemoveObjectsCommand } from '../commands/remove-objects';
import { getObjectColumn } from '../columns/columns';
import { buildViewportContextMenu } from '../context-menu/viewport-menu';
import type { ContextMenuItem } from '../context-menu/menu-items';
import { createFixtureDropHandler } from '../fixture-library/fixture-placement';
import { switchFixtureType } from '../fixture-library/switch-fixture-type';
import { isEffectivelyHidden, isWithin, MVRFixture, MVRFocusPoint, MVRLayer, MVRTruss } from '../scene-model';
import { applyCellCommit, commitCellsThroughHistory } from '../table/cell-commit';
import { applyObjectUpdate } from '../table/table-scene';
import { defaultTableSetup } from '../table/table-setup';
import { GDTFBridgeService } from '$lib/services/gdtf-bridge';
import { markSharedGeometry } from '$lib/services/model-templates';
import { installFakeDom } from '../testing/fake-dom';
import { drawsNothing, partColour } from './part-look';
import { SceneManager } from './scene-manager';
import { followChanges } from './show-changes.svelte';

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
const trussMaterial = new MeshStandardMaterial({ color: 0xc0c0c0 });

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
    truss.add(markSharedGeometry(new Mesh(trussPart, trussMaterial)));
    truss.position.set(i * 4, 3, 0);
    return truss;
  });
  front.add(...trusses);
  manager.add(front, back);
  manager.riggingManager.attach(fixtures[1], trusses[0], [1, -0.5, 0]);
  const mvrClass = manager.createClass('Wash', '#00ff00');
  fixtures[6].setClass(mvrClass.uuid);
  const told = vi.fn();
  manager.subscribeToChanges(told);
  // A view that follows the show as the panels do.
  const heard = vi.fn();
  followChanges(manager, heard);
  manager.markClean();
  return { manager, front, back, fixtures, trusses, mvrClass, told, heard };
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

// A delete as the editor makes it: each run of the command is an edit of the objects.
function remove(scene: Rig, objects: Object3D[]): void {
  const { manager } = scene;
  manager.history.do(manager.objectEdits.command(objects, (onDirty) => new RemoveObjectsCommand(objects, onDirty)));
}

// The show is marked dirty exactly when an edit changed it, and its listeners and the views
// that follow it told once.
function expectDirty({ manager, told, heard }: Rig, dirty: boolean): void {
  const times = dirty ? 1 : 0;
  expect([manager.hasUnsavedChanges(), told.mock.calls.length, heard.mock.calls.length], 'dirty, and told of it once').toEqual([dirty, times, times]);
}

// Whatever left the scene has left the selection.
function expectSelectionInScene({ manager }: Rig): void {
  const departed = manager.getSelectedObjects().filter((object) => !isWithin(object, manager));
  expect(departed.map((object) => object.name), 'selected objects out of the scene').toEqual([]);
}

// An edit, its frame checked (each mesh that left a batch moved that batch's last slot into its
// own), and then the next step, from a clean show.
function thenAfter(scene: Rig, edit: () => void, slots: number, next: () => void): void {
  edit();
  expect(drawFrame(scene).slots).toBeLessThanOrEqual(slots);
  expectSlotsOfTheShow(scene);
  expectSelectionInScene(scene);
  forgetTold(scene);
  next();
}

// A clean show that was told nothing yet.
function forgetTold(scene: Rig): void {
  scene.manager.markClean();
  scene.told.mockClear();
  scene.heard.mockClear();
}

// An edit that changes the show, checked to have marked it.
const changing = (scene: Rig, edit: () => unknown) => () => {
  edit();
  expectDirty(scene, true);
};

// Edits one after the other, each checked to have marked the show and told it once; the last
// is left to the case's own check.
function oneByOne(scene: Rig, ...edits: (() => unknown)[]): void {
  for (const edit of edits.slice(0, -1)) {
    changing(scene, edit)();
    forgetTold(scene);
  }
  edits.at(-1)!();
}

// An edit that changed the show, then its undo.
function andUndo(scene: Rig, edit: () => void, slots: number): void {
  thenAfter(scene, changing(scene, edit), slots, () => scene.manager.history.undo());
}

// A table cell committed as the table commits it, through the history.
function cell(scene: Rig, id: string, object: Object3D, value: unknown): void {
  applyCellCommit(scene.manager, getObjectColumn(id)!, object, value, true);
}

// The context menu of the selection, its item at the path of labels clicked.
function menuItem(scene: Rig, selection: Object3D[], ...path: string[]): void {
  let items: ContextMenuItem[] = buildViewportContextMenu(selection, scene.manager, {});
  for (const label of path) {
    const item = items.find((candidate) => 'label' in candidate && candidate.label === label);
    if (item?.kind === 'submenu') items = item.children;
    else if (item?.kind === 'action') item.onClick();
    else throw new Error(`no menu item ${label}`);
  }
}

// A fixture of the first type dropped on the floor, as the fixture library places it.
function dropFixture(scene: Rig): void {
  const model = markSharedGeometry(types[0].clone());
  model.userData.isGDTFFixture = true;
  model.position.set(2, 0, 3);
  scene.manager.add(model);
  const placed = { fixture: { manufacturer: 'Maker', name: 'Spot' }, mode: { name: 'Basic' }, filePath: 'Maker@Spot.gdtf', type: { physical: null } };
  createFixtureDropHandler(() => scene.manager)(model, placed as never);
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
  // Each also says whether it changed the show: it is marked dirty, and its listeners told,
  // exactly then.
  it.each<[string, (scene: Rig) => void | Promise<void>, (scene: Rig) => number, boolean]>([
    ['nothing', () => {}, () => 0, false],
    ['a drag step of one fixture', (scene) => dragStep(scene, [scene.fixtures[0]], 0.5), () => 2, true],
    ['a drag step of several fixtures of two layers', (scene) => dragStep(scene, [scene.fixtures[2], scene.fixtures[5]], -0.25), () => 4, true],
    ['a drag step of a truss, its hung fixture re-placed', (scene) => dragStep(scene, [scene.trusses[0]], 1), () => 3, true],
    ['a layer colour', (scene) => scene.manager.setLayerColor(scene.back.uuid, '#ff0000'), (scene) => slotsOf([scene.back]), true],
    ['a class colour shown by colouring by class', (scene) => scene.manager.setColorSource('class'), allSlots, true],
    ['a hidden layer', (scene) => scene.manager.setLayerVisibility(scene.back.uuid, false), (scene) => 2 * slotsOf([scene.back]), true],
    [
      'a hidden layer shown again',
      (scene) => thenAfter(scene, () => scene.manager.setLayerVisibility(scene.back.uuid, false), 2 * slotsOf([scene.back]), () => scene.manager.setLayerVisibility(scene.back.uuid, true)),
      (scene) => slotsOf([scene.back]),
      true
    ],
    ['a hidden class', (scene) => scene.manager.setClassVisibility(scene.mvrClass.uuid, false), (scene) => 2 * slotsOf([scene.fixtures[6]]), true],
    [
      'a hidden class deleted, its objects shown again',
      (scene) => thenAfter(scene, () => scene.manager.setClassVisibility(scene.mvrClass.uuid, false), 2 * slotsOf([scene.fixtures[6]]), () => scene.manager.deleteClass(scene.mvrClass.uuid)),
      (scene) => slotsOf([scene.fixtures[6]]),
      true
    ],
    [
      'a view recalled',
      (scene) => {
        scene.manager.setLayerVisibility(scene.back.uuid, false);
        const view = scene.manager.saveView('Front only');
        scene.manager.setLayerVisibility(scene.back.uuid, true);
        drawFrame(scene);
        forgetTold(scene);
        scene.manager.recallView(view.id);
      },
      (scene) => 2 * slotsOf([scene.back]),
      true
    ],
    [
      'the last view state put back',
      (scene) => {
        const editorView = scene.manager.viewManager.captureSnapshot();
        scene.manager.setLayerVisibility(scene.back.uuid, false);
        drawFrame(scene);
        forgetTold(scene);
        scene.manager.recallLastViewState(editorView);
        expect([scene.manager.hasUnsavedChanges(), scene.told.mock.calls.length, scene.heard.mock.calls.length], 'no edit, told once').toEqual([false, 1, 1]);
        forgetTold(scene);
      },
      (scene) => slotsOf([scene.back]),
      false
    ],
    ['a selection click', (scene) => scene.manager.selection.selectObject(scene.fixtures[3]), () => 0, false],
    ['a gizmo mode key', (scene) => scene.manager.setTransformMode('rotate'), () => 0, false],
    ['a delete and its undo', (scene) => removeAndUndo(scene, [scene.fixtures[0], scene.trusses[1]]), (scene) => slotsOf([scene.fixtures[0], scene.trusses[1]]), true],
    [
      'a delete undone and redone',
      (scene) => {
        const removed = [scene.fixtures[4], scene.trusses[2]];
        removeAndUndo(scene, removed);
        thenAfter(scene, () => {}, slotsOf(removed), () => scene.manager.history.redo());
      },
      (scene) => 2 * slotsOf([scene.fixtures[4], scene.trusses[2]]),
      true
    ],
    [
      'a duplicate and its undo',
      (scene) => {
        scene.manager.selection.selectMultiple([scene.fixtures[2], scene.fixtures[3]]);
        thenAfter(scene, () => scene.manager.cloneManager.duplicate(), slotsOf([scene.fixtures[2], scene.fixtures[3]]), () => scene.manager.history.undo());
      },
      (scene) => 2 * slotsOf([scene.fixtures[2], scene.fixtures[3]]),
      true
    ],
    [
      'a linear array and its undo',
      (scene) => {
        scene.manager.selection.selectObject(scene.fixtures[5]);
        andUndo(scene, () => scene.manager.cloneManager.linearArray('x', 3, 0.5), 3 * slotsOf([scene.fixtures[5]]));
      },
      (scene) => 2 * 3 * slotsOf([scene.fixtures[5]]),
      true
    ],
    ['a fixture switched to another type', switchType, (scene) => 3 * slotsOf([scene.fixtures[0]]), true],
    [
      'a fixture switched to another type and back',
      async (scene) => {
        await switchType(scene);
        thenAfter(scene, () => {}, 3 * slotsOf([scene.fixtures[0]]), () => scene.manager.history.undo());
      },
      (scene) => 3 * slotsOf([scene.fixtures[0]]),
      true
    ],
    ['labels turned on', (scene) => void scene.manager.toggleLabels(), () => 0, true],
    ['the grid and the background', (scene) => oneByOne(scene, () => scene.manager.setGridSize(40), () => scene.manager.setBackgroundColor('#223344')), () => 0, true],
    ['the wireframe render mode', (scene) => scene.manager.setRenderMode('wireframe'), allSlots, false],
    ['the x-ray render mode', (scene) => scene.manager.setRenderMode('xray'), allSlots, false],
    // The table's cells, each through the history, and their undo.
    ['a name cell and its undo: stored only', (scene) => andUndo(scene, () => cell(scene, 'mvrName', scene.fixtures[2], 'Key'), 0), () => 0, true],
    ['a position cell and its undo', (scene) => andUndo(scene, () => cell(scene, 'positionX', scene.fixtures[2], 9), 2), () => 2, true],
    ['a position cell of a truss, its hung fixture carried', (scene) => andUndo(scene, () => cell(scene, 'positionY', scene.trusses[0], 5), 3), () => 3, true],
    ['a layer cell and its undo', (scene) => andUndo(scene, () => cell(scene, 'layer', scene.fixtures[2], scene.back.uuid), 2), () => 2, true],
    ['a class cell while colouring by class, and its undo', (scene) => {
      scene.manager.setColorSource('class');
      thenAfter(scene, () => {}, allSlots(scene), () => andUndo(scene, () => cell(scene, 'class', scene.fixtures[1], scene.mvrClass.uuid), 2));
    }, () => 2, true],
    ['an ID# cell of three fixtures and its undo', (scene) => andUndo(scene, () => void commitCellsThroughHistory(scene.manager, getObjectColumn('fixtureID')!, scene.fixtures.slice(0, 3).map((obj, i) => ({ obj, value: 11 + i }))), 0), () => 0, true],
    ['a patch cell and its undo', (scene) => andUndo(scene, () => cell(scene, 'patch', scene.fixtures[3], { universe: 2, address: 1 }), 0), () => 0, true],
    ['a cell given the value it holds', (scene) => cell(scene, 'mvrName', scene.fixtures[2], scene.fixtures[2].name), () => 0, false],
    // A card's save: it writes its object's fields, told as what it changed of them.
    ['a fixture card saved with a place and a name', (scene) => scene.manager.objectEdits.edit([scene.fixtures[2]], () => {
      scene.fixtures[2].position.x = 12;
      scene.fixtures[2].name = 'Key';
    }), () => 2, true],
    ['a fixture card saved without changes', (scene) => scene.manager.objectEdits.edit([scene.fixtures[2]], () => {}), () => 0, false],
    // A card's saved edit as the Scene table hands it on: a layer's name and colour.
    ['a layer card saved', (scene) => applyObjectUpdate(scene.manager, { uuid: scene.front.uuid, name: 'Downstage', layerColor: '#0000ff' }), (scene) => slotsOf([scene.front]), true],
    ['a fixture dropped from the library', dropFixture, () => 2, true],
    ['an align and its undo', (scene) => {
      scene.manager.selection.selectMultiple([scene.fixtures[4], scene.fixtures[7]]);
      andUndo(scene, () => scene.manager.align('y', 'max'), 4);
    }, () => 4, true],
    ['a distribution along a truss and its undo', (scene) => {
      scene.manager.selection.selectMultiple([scene.trusses[1], scene.fixtures[2], scene.fixtures[3]]);
      andUndo(scene, () => void scene.manager.cloneManager.distributeOnTruss(scene.trusses[1]), 4);
    }, () => 4, true],
    ['a group made, renamed and taken apart', (scene) => {
      const uuids = [scene.fixtures[0].uuid, scene.fixtures[2].uuid];
      const group = () => scene.manager.groupsList[0];
      thenAfter(scene, changing(scene, () => scene.manager.createGroup('Pair', uuids)), 4, () =>
        thenAfter(scene, changing(scene, () => scene.manager.renameGroup(group().uuid, 'Two')), 0, () => scene.manager.ungroup(group().uuid))
      );
    }, () => 4, true],
    ['an object added to a group and taken out', (scene) => {
      const group = scene.manager.createGroup('One', [scene.fixtures[0].uuid]);
      const added = [scene.fixtures[2].uuid];
      thenAfter(scene, () => {}, 2, () =>
        thenAfter(scene, changing(scene, () => scene.manager.addToGroup(group.uuid, added)), 2, () => scene.manager.removeFromGroup(group.uuid, added))
      );
    }, () => 2, true],
    ['the context menu: fixtures attached to a truss, then detached', (scene) => {
      const fixtures = [scene.fixtures[4], scene.fixtures[5]];
      thenAfter(scene, changing(scene, () => menuItem(scene, fixtures, 'Attach to Truss', 'Truss 2')), 4, () => menuItem(scene, fixtures, 'Detach from Truss'));
    }, () => 0, true],
    ['the context menu: fixtures given a focus point', (scene) => {
      // Drawn without its marker, which has no copies to share a batch.
      const point = new MVRFocusPoint('FP 1');
      point.clear();
      scene.front.add(point);
      scene.manager.markClean();
      menuItem(scene, [scene.fixtures[0], scene.fixtures[1]], 'Assign to Focus Point', 'FP 1');
    }, () => 0, true],
    ['the context menu: the focus point the fixtures have', (scene) => menuItem(scene, [scene.fixtures[0]], 'Assign to Focus Point', '— None —'), () => 0, false],
    ['layers, classes and positions made, renamed and locked', (scene) => {
      const { manager } = scene;
      const made = () => manager.layersList.at(-1)!.uuid;
      oneByOne(
        scene,
        () => manager.createLayer('Extra'),
        () => manager.renameLayer(made(), 'More'),
        () => manager.setLayerLocked(scene.back.uuid, true),
        () => manager.renameClass(scene.mvrClass.uuid, 'Spots'),
        () => manager.autoCreatePositionsFromTrusses()
      );
    }, () => 0, true],
    ['a table setup saved, renamed and deleted', (scene) => {
      const { tableSetupManager } = scene.manager;
      const id = () => tableSetupManager.savedSetups[0].id;
      oneByOne(
        scene,
        () => tableSetupManager.save({ ...defaultTableSetup(), name: 'Mine' }),
        () => tableSetupManager.rename(id(), 'Ours'),
        () => tableSetupManager.delete(id())
      );
    }, () => 0, true],
    ['a table setup chosen', (scene) => {
      const stored = scene.manager.tableSetupManager.save({ ...defaultTableSetup(), name: 'Mine' });
      forgetTold(scene);
      scene.manager.tableSetupManager.recall(stored.id);
    }, () => 0, false],
    ['the show marked dirty without a word', (scene) => scene.manager.files.markDirty(), () => 0, true]
  ])('%s', async (_case, edit, slots, dirty) => {
    const scene = rig();
    drawFrame(scene);
    await edit(scene);
    const { drawCalls, batches, slots: written } = drawFrame(scene);
    expectSlotsOfTheShow(scene);
    expectSelectionInScene(scene);
    expect(drawCalls).toBe(batches);
    expect(written).toBeLessThanOrEqual(slots(scene));
    expectDirty(scene, dirty);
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
    // Only the drag steps here change the show.
    expectDirty(scene, written > 0);
  });
});
