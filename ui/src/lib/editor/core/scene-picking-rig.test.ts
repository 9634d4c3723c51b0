import { BoxGeometry, Group, Mesh, MeshStandardMaterial, Vector3, type Object3D } from 'three';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MVRFixture, MVRGroupObject, MVRLayer, MVRTruss } from '../scene-model';
import { markSharedGeometry } from '$lib/services/model-templates';
import { installFakeDom } from '../testing/fake-dom';
import { SceneManager } from './scene-manager';

afterEach(() => vi.unstubAllGlobals());

// A fixture type's model: a body and a head, shared by every copy.
const body = new BoxGeometry(0.4, 0.4, 0.4);
const head = new BoxGeometry(0.3, 0.2, 0.3);
const material = new MeshStandardMaterial({ color: 0x808080 });
function typeModel(): Group {
  const model = new Group();
  const lower = new Mesh(body, material);
  const upper = new Mesh(head, material);
  upper.position.y = 0.3;
  model.add(lower, upper);
  return model;
}
const template = typeModel();

function fixtureAt(name: string, x: number, y = 0): MVRFixture {
  const fixture = new MVRFixture(name);
  const model = markSharedGeometry(template.clone());
  model.userData.isGDTFFixture = true;
  fixture.add(model);
  fixture.position.set(x, y, 0);
  return fixture;
}

// A rig in a row seen from the front: a fixture, one in a hidden layer, one in a locked
// layer, two in a group, one hanging on a truss (behind it), the truss itself.
function rig() {
  const dom = installFakeDom(800, 600);
  const onDoubleClick = vi.fn();
  const manager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer, onDoubleClick });
  const stage = new MVRLayer('Stage');
  const spot = fixtureAt('Spot', -3);
  const group = new MVRGroupObject('Wash');
  const wash1 = fixtureAt('Wash 1', -1);
  const wash2 = fixtureAt('Wash 2', -1, 1.2);
  group.add(wash1, wash2);
  const truss = new MVRTruss('Truss');
  truss.add(markSharedGeometry(new Mesh(new BoxGeometry(3, 0.3, 0.3), material)));
  truss.position.set(2.5, 2, -1);
  const hung = fixtureAt('Hung', 0, 0);
  stage.add(spot, group, truss, hung);
  const hidden = new MVRLayer('Hidden');
  hidden.visible = false;
  const unseen = fixtureAt('Unseen', 1);
  hidden.add(unseen);
  const locked = new MVRLayer('Locked');
  locked.userData.locked = true;
  const held = fixtureAt('Held', -5);
  locked.add(held);
  manager.add(stage, hidden, locked);
  manager.riggingManager.attach(hung, truss, [1, -0.5, 0.5]);
  manager.camera.position.set(0, 1, 14);
  manager.camera.lookAt(0, 1, 0);
  manager.camera.updateMatrixWorld();
  const objects = { spot, group, wash1, wash2, truss, hung, unseen, held };
  return { manager, onDoubleClick, ...objects };
}

type Rig = ReturnType<typeof rig>;
type Name = Exclude<keyof Rig, 'manager' | 'onDoubleClick'>;

// A frame of the view drawn, as the editor draws it.
function drawFrame({ manager }: Rig): void {
  manager.updateMatrixWorld();
  manager.onBeforeRender(manager.renderer, manager, manager.camera, null as never, null as never, null as never);
  manager.onAfterRender(manager.renderer, manager, manager.camera, null as never, null as never, null as never);
}

// The point of the view where the object's world point (its origin, lifted) is drawn.
function screenPoint(scene: Rig, object: Object3D, lift = 0): [number, number] {
  const point = object.getWorldPosition(new Vector3());
  point.y += lift;
  point.project(scene.manager.camera);
  return [((point.x + 1) / 2) * 800, ((1 - point.y) / 2) * 600];
}

const names = (scene: Rig, objects: Object3D[]) =>
  objects.map((object) => (Object.keys(scene) as Name[]).find((name) => scene[name] === object));

const plain = { ctrlKey: false, metaKey: false } as MouseEvent;

describe('clicks on a rig as drawn', () => {
  it.each<[string, Name, number, Name[]]>([
    ['a visible fixture is picked', 'spot', 0, ['spot']],
    ['its head picks it too', 'spot', 0.3, ['spot']],
    ['a fixture in a hidden layer is passed through to nothing', 'unseen', 0, []],
    ['a fixture in a locked layer picks nothing', 'held', 0, []],
    ['a fixture inside a group picks the group’s members', 'wash2', 0, ['wash1', 'wash2']],
    ['a fixture rigged on a truss is picked, not the truss', 'hung', 0, ['hung']],
    ['the truss beside it is picked', 'truss', 0, ['truss']]
  ])('%s', (_case, target, lift, picked) => {
    const scene = rig();
    drawFrame(scene);
    const [x, y] = screenPoint(scene, scene[target], lift);
    scene.manager.handleSceneClick(scene.manager.events.intersectionsAt(x, y), plain);
    expect(names(scene, scene.manager.getSelectedObjects())).toEqual(picked);
  });

  it('a double click inside a group reaches the fixture itself', () => {
    const scene = rig();
    drawFrame(scene);
    const [x, y] = screenPoint(scene, scene.wash1);
    scene.manager.handleSceneDoubleClick(scene.manager.events.intersectionsAt(x, y));
    expect(names(scene, scene.manager.getSelectedObjects())).toEqual(['wash1']);
    expect(scene.onDoubleClick).toHaveBeenCalledWith(scene.wash1);
  });

  it('a rigged fixture follows its truss’s move and is picked where it went', () => {
    const scene = rig();
    drawFrame(scene);
    scene.manager.selection.selectObject(scene.truss);
    scene.truss.position.x -= 2;
    scene.manager.handleTransformChange([scene.truss]);
    drawFrame(scene);
    scene.manager.clearSelection();
    const [x, y] = screenPoint(scene, scene.hung);
    scene.manager.handleSceneClick(scene.manager.events.intersectionsAt(x, y), plain);
    expect(names(scene, scene.manager.getSelectedObjects())).toEqual(['hung']);
    expect(scene.hung.getWorldPosition(new Vector3()).x).toBeCloseTo(1.5);
  });
});
