import { BoxGeometry, GridHelper, Mesh, type Intersection, type Object3D } from 'three';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MVRFixture, MVRGroupObject, MVRLayer, MVRTruss } from '../scene-model';
import { inputEvent, installFakeDom } from '../testing/fake-dom';
import { SceneManager } from './scene-manager';

afterEach(() => vi.unstubAllGlobals());

function withMesh<T extends Object3D>(object: T): T {
  object.add(new Mesh(new BoxGeometry()));
  return object;
}

// A layer with a fixture, a hidden truss and a group (two fixtures, one of them hidden by
// its class, and a nested group); a locked layer; a hidden layer.
function show() {
  const dom = installFakeDom();
  const onDoubleClick = vi.fn();
  const manager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer, onDoubleClick });
  const stage = new MVRLayer('Stage');
  const fixture = withMesh(new MVRFixture('Spot'));
  const hiddenTruss = withMesh(new MVRTruss('Hidden'));
  hiddenTruss.visible = false;
  const group = new MVRGroupObject('Wash');
  const member = withMesh(new MVRFixture('Wash 1'));
  const classHidden = withMesh(new MVRFixture('Wash 2'));
  classHidden.visible = false;
  const nested = new MVRGroupObject('Inner');
  const innermost = withMesh(new MVRFixture('Inner 1'));
  nested.add(innermost);
  group.add(member, classHidden, nested);
  stage.add(fixture, hiddenTruss, group);
  const locked = new MVRLayer('Locked');
  locked.userData.locked = true;
  const lockedFixture = withMesh(new MVRFixture('Held'));
  locked.add(lockedFixture);
  const hiddenLayer = new MVRLayer('Hidden layer');
  hiddenLayer.visible = false;
  const inHiddenLayer = withMesh(new MVRFixture('Unseen'));
  hiddenLayer.add(inHiddenLayer);
  const loose = withMesh(new MVRTruss('Loose'));
  manager.add(stage, locked, hiddenLayer, loose);
  const objects = { fixture, hiddenTruss, group, member, classHidden, nested, innermost, lockedFixture, inHiddenLayer, loose };
  return { manager, onDoubleClick, ...objects, grid: manager.helpers.gridHelper };
}

type Show = ReturnType<typeof show>;
type Name = Exclude<keyof Show, 'manager' | 'onDoubleClick'>;

// Hits on the objects' meshes (or the objects themselves when they have none), nearest first.
function hits(scene: Show, names: Name[]): Intersection[] {
  return names.map((name, index) => {
    const object = scene[name] as Object3D;
    return { object: object.children.find((child) => child instanceof Mesh) ?? object, distance: index + 1 } as Intersection;
  });
}

const names = (scene: Show, objects: Object3D[]) =>
  objects.map((object) => (Object.keys(scene) as Name[]).find((name) => scene[name] === object));

const none = { ctrlKey: false, metaKey: false } as MouseEvent;
const ctrl = { ctrlKey: true, metaKey: false } as MouseEvent;
const meta = { ctrlKey: false, metaKey: true } as MouseEvent;

describe('click picking', () => {
  it.each<[string, Name[], Name[], MouseEvent, Name[]]>([
    ['a plain click selects the object alone', [], ['fixture'], none, ['fixture']],
    ['a plain click replaces the selection', ['loose'], ['fixture'], none, ['fixture']],
    ['Ctrl adds an object', ['loose'], ['fixture'], ctrl, ['loose', 'fixture']],
    ['Ctrl removes a selected object', ['fixture'], ['fixture'], ctrl, []],
    ['Meta toggles like Ctrl', ['fixture'], ['fixture'], meta, []],
    ['empty ground clears', ['fixture'], [], none, []],
    ['empty ground with Ctrl keeps', ['fixture'], [], ctrl, ['fixture']],
    ['a group member selects the outermost group members', [], ['member'], none, ['member', 'classHidden', 'nested']],
    ['a nested member does the same', [], ['innermost'], none, ['member', 'classHidden', 'nested']],
    ['Ctrl adds the group members', ['fixture'], ['innermost'], ctrl, ['fixture', 'member', 'classHidden', 'nested']],
    ['a class-hidden object in a visible group counts for the group', [], ['classHidden'], none, ['member', 'classHidden', 'nested']],
    ['a hidden object in front is passed through', [], ['hiddenTruss', 'fixture'], none, ['fixture']],
    ['a hidden layer is passed through', [], ['inHiddenLayer', 'loose'], none, ['loose']],
    ['a locked layer is passed through', [], ['lockedFixture', 'fixture'], none, ['fixture']],
    ['a locked object alone picks nothing', ['fixture'], ['lockedFixture'], none, []],
    ['a helper is passed through', [], ['grid', 'loose'], none, ['loose']]
  ])('%s', (_case, before, hit, event, after) => {
    const scene = show();
    scene.manager.selection.selectMultiple(before.map((name) => scene[name] as Object3D));
    scene.manager.handleSceneClick(hits(scene, hit), event);
    expect(names(scene, scene.manager.getSelectedObjects())).toEqual(after);
  });

  it.each([
    ['plain', none],
    ['with Ctrl', ctrl]
  ])('a click on a member of a multiple selection changes nothing (%s)', (_case, event) => {
    const scene = show();
    scene.manager.selection.selectMultiple([scene.fixture, scene.loose]);
    scene.manager.handleSceneClick(hits(scene, ['fixture']), event);
    expect(names(scene, scene.manager.getSelectedObjects())).toEqual(['fixture', 'loose']);
  });
});

describe('double click picking', () => {
  it.each<[string, Name[], Name | null]>([
    ['reaches the fixture inside nested groups', ['innermost'], 'innermost'],
    ['picks the group member itself', ['member'], 'member'],
    ['passes through a hidden object', ['hiddenTruss', 'fixture'], 'fixture'],
    ['never picks a locked object', ['lockedFixture'], null],
    ['skips a helper', ['grid'], null]
  ])('%s', (_case, hit, picked) => {
    const scene = show();
    scene.manager.selection.selectMultiple([scene.loose]);
    scene.manager.handleSceneDoubleClick(hits(scene, hit));
    expect(names(scene, scene.manager.getSelectedObjects())).toEqual([picked ?? 'loose']);
    expect(scene.onDoubleClick.mock.calls).toEqual(picked ? [[scene[picked]]] : []);
  });
});

describe('box selection', () => {
  it('adds the kept objects after the selected ones and drops locked and hidden ones', () => {
    const scene = show();
    scene.manager.selection.selectMultiple([scene.fixture, scene.loose]);
    scene.manager.handleMarqueeSelect([scene.loose, scene.lockedFixture, scene.hiddenTruss, scene.group], true);
    expect(names(scene, scene.manager.getSelectedObjects())).toEqual(['fixture', 'loose', 'group']);
  });

  it('replaces the selection when not additive', () => {
    const scene = show();
    scene.manager.selection.selectMultiple([scene.fixture]);
    scene.manager.handleMarqueeSelect([scene.loose, scene.inHiddenLayer], false);
    expect(names(scene, scene.manager.getSelectedObjects())).toEqual(['loose']);
  });
});

it('a layer named like a helper is still picked', () => {
  const scene = show();
  const layer = new MVRLayer('Grid rig');
  const fixture = withMesh(new MVRFixture());
  layer.add(fixture);
  scene.manager.add(layer, new GridHelper());
  expect(scene.manager.events.getSelectables()).toContain(layer);
  expect(scene.manager.events.getSelectables()).not.toContain(scene.grid);
  expect(scene.manager.pickFirstSelectable([{ object: fixture.children[0], distance: 1 } as Intersection])).toBe(fixture);
});

it('hovering hands the pointer to the viewport and highlights nothing', () => {
  const dom = installFakeDom(800, 600);
  const manager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
  dom.canvas.dispatchEvent(inputEvent('pointermove', { clientX: 600, clientY: 150 }));
  dom.nextFrame();
  expect([manager.viewport.mouseNDC.toArray(), manager.getSelectedObjects()]).toEqual([[0.5, 0.5], []]);
});
