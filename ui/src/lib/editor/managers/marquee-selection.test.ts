import { BoxGeometry, Mesh, Vector3, type Object3D } from 'three';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SceneManager } from '../core/scene-manager';
import { MVRFixture, MVRLayer } from '../scene-model';
import { inputEvent, installFakeDom } from '../testing/fake-dom';

afterEach(() => vi.unstubAllGlobals());

function fixtureAt(x: number): MVRFixture {
  const fixture = new MVRFixture();
  fixture.position.set(x, 0, 0);
  fixture.add(new Mesh(new BoxGeometry(0.5, 0.5, 0.5)));
  return fixture;
}

// Three fixtures in a row, the middle one in a locked layer; the gizmo on the left one
// stays clear of the others.
function show() {
  const dom = installFakeDom(800, 600);
  const manager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
  const stage = new MVRLayer('Stage');
  const left = fixtureAt(-3);
  const right = fixtureAt(1.5);
  stage.add(left, right);
  const locked = new MVRLayer('Locked');
  locked.userData.locked = true;
  const held = fixtureAt(0);
  locked.add(held);
  manager.add(stage, locked);
  manager.camera.updateMatrixWorld();
  manager.updateMatrixWorld(true);
  const screen = (object: Object3D) => {
    const point = object.getWorldPosition(new Vector3()).project(manager.camera);
    return { x: (point.x + 1) * 400, y: (1 - point.y) * 300 };
  };
  const press = (x: number, y: number) => dom.canvas.dispatchEvent(inputEvent('pointerdown', { clientX: x, clientY: y, shiftKey: true }));
  const move = (x: number, y: number) => dom.canvas.dispatchEvent(inputEvent('pointermove', { clientX: x, clientY: y, buttons: 1, shiftKey: true }));
  // A release on the canvas reaches the window after the canvas's own listeners.
  const release = (x: number, y: number) => {
    dom.canvas.dispatchEvent(inputEvent('pointerup', { clientX: x, clientY: y }));
    dom.window.dispatchEvent(inputEvent('pointerup', { clientX: x, clientY: y }));
  };
  return { dom, manager, left, right, held, screen, press, move, release };
}

describe('box selection', () => {
  it('adds the top parents inside the box, never locked ones, with orbiting off for the gesture', () => {
    const { manager, left, right, screen, press, move, release } = show();
    manager.selection.selectObject(left);
    const [from, to] = [screen(left), screen(right)];
    press(from.x - 30, from.y - 30);
    const orbitingAtPress = manager.viewport.controls.enabled;
    move(to.x + 30, to.y + 30);
    const overlay = manager.marquee.overlay.style;
    const drawn = [overlay.display, overlay.left, overlay.width];
    const suspended = manager.events.suspended;
    release(to.x + 30, to.y + 30);
    expect(manager.getSelectedObjects()).toEqual([left, right]);
    expect([orbitingAtPress, suspended, ...drawn]).toEqual([false, true, 'block', `${from.x - 30}px`, `${to.x - from.x + 60}px`]);
    expect([manager.viewport.controls.enabled, manager.events.suspended, overlay.display, manager.events.suppressNextClick]).toEqual([
      true,
      false,
      'none',
      true
    ]);
  });

  it('a 6 px box over nothing leaves the selection as it was', () => {
    const { manager, left, press, move, release } = show();
    manager.selection.selectObject(left);
    press(10, 10);
    move(16, 10);
    release(16, 10);
    expect([manager.getSelectedObjects(), manager.marquee.active]).toEqual([[left], false]);
  });

  it.each<[string, 'right' | 'held' | null, 'right' | null]>([
    ['on an object adds it', 'right', 'right'],
    ['on empty space clears the selection', null, null],
    ['on a locked object clears the selection', 'held', null]
  ])('Shift+click %s and swallows the click', (_case, target, added) => {
    const scene = show();
    const { manager, left, screen, press, release } = scene;
    manager.selection.selectObject(left);
    const at = target ? screen(scene[target]) : { x: 10, y: 10 };
    press(at.x, at.y);
    release(at.x + 2, at.y);
    expect(manager.getSelectedObjects()).toEqual(added ? [left, scene[added]] : []);
    expect([manager.events.suppressNextClick, manager.viewport.controls.enabled]).toEqual([true, true]);
  });

  it('dispose removes the overlay and stops listening', () => {
    const { dom, manager, left, screen, press, release } = show();
    const at = screen(left);
    manager.marquee.dispose();
    press(at.x, at.y);
    release(at.x, at.y);
    expect([dom.container.childElements, manager.getSelectedObjects()]).toEqual([[], []]);
  });
});
