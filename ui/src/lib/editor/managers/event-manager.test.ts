import { BoxGeometry, Group, Mesh, PerspectiveCamera, Scene, type Object3D } from 'three';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MVRLayer } from '../scene-model';
import { inputEvent, installFakeDom } from '../testing/fake-dom';
import { EventManager } from './event-manager';

afterEach(() => vi.unstubAllGlobals());

// A box at the origin, seen from straight ahead: the canvas centre (400, 300) hits it,
// the corner (10, 10) hits nothing.
function router(shouldInterceptEvent?: (target: EventTarget | null) => boolean) {
  const dom = installFakeDom(800, 600);
  const scene = new Scene();
  const box = new Mesh(new BoxGeometry());
  scene.add(box);
  const camera = new PerspectiveCamera(75, 800 / 600, 0.1, 100);
  camera.position.set(0, 0, 5);
  camera.updateMatrixWorld();
  const calls = { move: vi.fn(), click: vi.fn(), doubleClick: vi.fn(), keyDown: vi.fn() };
  const events = new EventManager({
    canvas: dom.canvas,
    camera,
    scene,
    onPointerMove: calls.move,
    onClick: calls.click,
    onDoubleClick: calls.doubleClick,
    onKeyDown: calls.keyDown,
    shouldInterceptEvent
  });
  const fire = (type: string, clientX: number, clientY: number) => dom.canvas.dispatchEvent(inputEvent(type, { clientX, clientY }));
  const clickedObjects = (call = 0) => calls.click.mock.calls[call][0].map((hit: { object: Object3D }) => hit.object);
  return { dom, scene, box, events, calls, fire, clickedObjects };
}

describe('event router', () => {
  it.each([
    [4, 0, true],
    [0, -4, true],
    [3, 3, false],
    [5, 0, false]
  ])('a press and release %i, %i px apart is a click: %s', (dx, dy, clicked) => {
    const { fire, calls } = router();
    fire('pointerdown', 400, 300);
    fire('click', 400 + dx, 300 + dy);
    expect(calls.click).toHaveBeenCalledTimes(clicked ? 1 : 0);
  });

  it('raycasts the latest pointer move once per animation frame', () => {
    const { dom, fire, calls, box, events } = router();
    const cast = vi.spyOn(events, 'intersectionsAt');
    fire('pointermove', 10, 10);
    fire('pointermove', 200, 150);
    fire('pointermove', 400, 300);
    dom.nextFrame();
    expect(cast.mock.calls).toEqual([[400, 300]]);
    expect(calls.move).toHaveBeenCalledTimes(1);
    const [pointer, intersections] = calls.move.mock.calls[0];
    expect([pointer.x, pointer.y, intersections[0].object]).toEqual([0, 0, box]);
  });

  it('a click where the last move was reuses its hits, without objects removed since', () => {
    const { dom, fire, calls, box, scene, events, clickedObjects } = router();
    fire('pointermove', 400, 300);
    dom.nextFrame();
    const cast = vi.spyOn(events, 'intersectionsAt');
    scene.remove(box);
    fire('pointerdown', 400, 300);
    fire('click', 400, 300);
    fire('dblclick', 400, 300);
    expect([clickedObjects(), calls.doubleClick.mock.calls[0][0], cast.mock.calls]).toEqual([[], [], []]);
  });

  it('casts nothing for moves with a button held, and the click ending them casts afresh', () => {
    const { dom, fire, calls, box, events, clickedObjects } = router();
    fire('pointermove', 400, 300);
    dom.nextFrame();
    const cast = vi.spyOn(events, 'intersectionsAt');
    fire('pointerdown', 400, 300);
    dom.canvas.dispatchEvent(inputEvent('pointermove', { clientX: 400, clientY: 300, buttons: 1 }));
    dom.nextFrame();
    const [pointer, intersections] = calls.move.mock.calls[1];
    expect([pointer.x, pointer.y, intersections, cast.mock.calls]).toEqual([0, 0, [], []]);
    box.position.x = 10;
    box.updateMatrixWorld();
    fire('click', 400, 300);
    expect([clickedObjects(), cast.mock.calls]).toEqual([[], [[400, 300]]]);
  });

  it('a click elsewhere casts afresh', () => {
    const { dom, fire, box, clickedObjects } = router();
    fire('pointermove', 10, 10);
    dom.nextFrame();
    fire('pointerdown', 400, 300);
    fire('click', 400, 300);
    expect(clickedObjects()[0]).toBe(box);
  });

  it('while suspended ignores moves, clicks and double clicks but passes keys', () => {
    const { dom, fire, calls, events } = router();
    fire('pointermove', 400, 300);
    events.suspend();
    dom.nextFrame();
    fire('pointermove', 400, 300);
    fire('pointerdown', 400, 300);
    fire('click', 400, 300);
    fire('dblclick', 400, 300);
    dom.window.dispatchEvent(inputEvent('keydown', { key: 'Escape' }));
    expect([calls.move, calls.click, calls.doubleClick].map((call) => call.mock.calls.length)).toEqual([0, 0, 0]);
    expect(calls.keyDown).toHaveBeenCalledTimes(1);
    events.resume();
    fire('click', 400, 300);
    expect(calls.click).toHaveBeenCalledTimes(1);
  });

  it('swallows exactly the next click after a suppression', () => {
    const { fire, calls, events } = router();
    events.suppressNextClickEvent();
    fire('pointerdown', 400, 300);
    fire('click', 400, 300);
    fire('dblclick', 400, 300);
    fire('click', 400, 300);
    expect([calls.click.mock.calls.length, calls.doubleClick.mock.calls.length]).toEqual([1, 1]);
  });

  it('passes keys only when the filter lets them through', () => {
    const { dom, calls } = router(() => false);
    dom.window.dispatchEvent(inputEvent('keydown', { key: 'Delete' }));
    expect(calls.keyDown).not.toHaveBeenCalled();
  });

  it('dispose removes every listener', () => {
    const { dom, fire, calls, events } = router();
    fire('pointermove', 400, 300);
    events.dispose();
    dom.nextFrame();
    fire('pointerdown', 400, 300);
    fire('click', 400, 300);
    dom.window.dispatchEvent(inputEvent('keydown', { key: 'Delete' }));
    expect([calls.move, calls.click, calls.keyDown].map((call) => call.mock.calls.length)).toEqual([0, 0, 0]);
  });
});

describe('raycast roots', () => {
  it('rebuilds its cache when a child is swapped for another, the count unchanged', () => {
    const { scene, box, events } = router();
    expect(events.getSelectables()).toEqual([box]);
    const other = new Mesh(new BoxGeometry());
    scene.remove(box);
    scene.add(other);
    expect(events.getSelectables()).toEqual([other]);
  });

  it('leaves out excluded objects and names, never a scene object for its name', () => {
    const { scene, box, events } = router();
    const helper = Object.assign(new Group(), { name: 'GridHelper' });
    const layer = new MVRLayer('Grid rig');
    scene.add(helper, layer);
    events.excludeName('Grid');
    events.excludeName('Grid');
    events.excludeObject(box);
    expect([events.getSelectables(), events.excludedNames]).toEqual([[layer], ['Grid']]);
  });
});

describe('top parent', () => {
  it.each<[string, (scene: Scene) => [Object3D, Object3D]]>([
    ['a mesh of an object in a layer', (scene) => {
      const object = new Group().add(new Mesh());
      scene.add(new MVRLayer().add(object));
      return [object.children[0], object];
    }],
    ['a mesh of a nested object directly in the scene', (scene) => {
      const outer = new Group().add(new Group().add(new Mesh()));
      scene.add(outer);
      return [outer.children[0].children[0], outer];
    }],
    ['a mesh cut off from the scene', () => {
      const detached = new Group().add(new Group().add(new Mesh()));
      return [detached.children[0].children[0], detached];
    }]
  ])('of %s', (_case, build) => {
    const { scene, events } = router();
    const [object, top] = build(scene);
    expect(events.getTopParent(object)).toBe(top);
  });
});
