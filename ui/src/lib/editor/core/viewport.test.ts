import { Group, Scene, Vector2, type Camera } from 'three';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { inputEvent, installFakeDom } from '../testing/fake-dom';
import type { PostEffect } from '../render-modes/post-effect';
import { Viewport } from './viewport';

afterEach(() => vi.unstubAllGlobals());

// A scene of a part that its drawings walk and one that they leave out.
function viewport(effect: PostEffect | null = null) {
  const dom = installFakeDom(800, 400);
  const onBeforeRender = vi.fn();
  const onBeforeDraw = vi.fn();
  const onAspectChange = vi.fn();
  const scene = new Scene();
  const [walked, leftOut] = [new Group(), new Group()];
  scene.add(walked, leftOut);
  const view: Viewport = new Viewport({
    canvas: dom.canvas,
    scene,
    getActiveCamera: (): Camera => view.camera,
    onBeforeRender,
    onBeforeDraw,
    drawnChildren: () => [walked],
    onAspectChange,
    getPostEffect: () => effect,
    renderer: dom.renderer
  });
  return { dom, view, onBeforeRender, onBeforeDraw, onAspectChange, scene, walked, leftOut };
}

describe('viewport', () => {
  it('builds the camera and controls from the canvas', () => {
    const { dom, view } = viewport();
    expect([view.camera.fov, view.camera.aspect, view.camera.near, view.camera.far]).toEqual([75, 2, 0.1, 10000]);
    expect(view.camera.position.toArray()).toEqual([0, 2, 5]);
    expect([view.controls.enableDamping, view.controls.dampingFactor, view.controls.mouseButtons.RIGHT]).toEqual([true, 0.25, null]);
    expect(dom.renderer.setPixelRatio).toHaveBeenCalledWith(2);
  });

  it('keeps right presses from the orbit controls, so the context menu opens with the pointer free', () => {
    const { dom, view } = viewport();
    const capture = vi.spyOn(dom.canvas, 'setPointerCapture');
    const down = vi.fn();
    dom.canvas.addEventListener('pointerdown', down);
    dom.canvas.dispatchEvent(inputEvent('pointerdown', { button: 2, buttons: 2 }));
    expect([capture.mock.calls.length, down.mock.calls.length]).toEqual([0, 0]);
    dom.canvas.dispatchEvent(inputEvent('pointerdown', { button: 0, buttons: 1 }));
    dom.canvas.dispatchEvent(inputEvent('pointerup', { button: 0, buttons: 0 }));
    expect([capture.mock.calls.length, down.mock.calls.length]).toEqual([1, 1]);
  });

  it('draws a frame only when one was asked for, through the post effect when there is one', () => {
    const effect = { render: vi.fn(), setSize: vi.fn() };
    const { dom, view, onBeforeRender } = viewport(effect);
    view.requestRender();
    dom.nextFrame();
    expect(onBeforeRender).not.toHaveBeenCalled();
    view.start();
    view.start();
    dom.nextFrame();
    dom.nextFrame();
    const drawn = effect.render.mock.calls.length;
    expect(drawn).toBeGreaterThan(0);
    expect(dom.pendingFrames()).toBe(0);
    for (let i = 0; i < 5; i++) dom.nextFrame();
    expect(effect.render).toHaveBeenCalledTimes(drawn);
    view.requestRender();
    view.requestRender();
    expect(dom.pendingFrames()).toBe(1);
    dom.nextFrame();
    expect(effect.render).toHaveBeenCalledTimes(drawn + 1);
    expect(onBeforeRender).toHaveBeenCalledTimes(drawn + 1);
    expect(dom.renderer.render).not.toHaveBeenCalled();
    expect(effect.setSize).toHaveBeenLastCalledWith(800, 400);
  });

  it('readies each drawing for its camera, which walks the drawn children alone, all of them the scene’s again after it, whatever it threw', () => {
    const { dom, view, onBeforeDraw, scene, walked, leftOut } = viewport();
    const walks: unknown[] = [];
    dom.renderer.render.mockImplementation((drawn: Scene, camera: Camera) => walks.push([drawn === scene, [...drawn.children], camera, onBeforeDraw.mock.calls.length]));
    const other = view.camera.clone();
    view.draw(other);
    expect(walks).toEqual([[true, [walked], other, 1]]);
    expect([onBeforeDraw.mock.calls, scene.children]).toEqual([[[other]], [walked, leftOut]]);
    dom.renderer.render.mockImplementation(() => {
      throw new Error('lost context');
    });
    expect(() => view.draw(other)).toThrow('lost context');
    expect(scene.children).toEqual([walked, leftOut]);
  });

  it('a camera move asks for frames until its damping settles; a resize or a restored context asks for one', () => {
    const { dom, view, onBeforeRender } = viewport();
    onBeforeRender.mockImplementation(() => view.controls.update());
    view.start();
    while (dom.pendingFrames() > 0) dom.nextFrame();
    dom.renderer.render.mockClear();
    (view.controls as unknown as { _rotateLeft(angle: number): void })._rotateLeft(0.5);
    view.controls.update();
    let frames = 0;
    while (dom.pendingFrames() > 0 && frames < 1000) {
      dom.nextFrame();
      frames += 1;
    }
    expect(frames).toBeGreaterThan(1);
    expect(frames).toBeLessThan(1000);
    expect(dom.renderer.render).toHaveBeenCalledTimes(frames);
    dom.resizeContainer(400, 400);
    expect(dom.pendingFrames()).toBe(1);
    dom.nextFrame();
    expect(dom.renderer.render).toHaveBeenCalledTimes(frames + 1);
    dom.canvas.dispatchEvent(new Event('webglcontextrestored'));
    expect(dom.pendingFrames()).toBe(1);
  });

  it('draws nothing while frames are held, and one frame once the last hold is let go', () => {
    const { dom, view } = viewport();
    view.start();
    while (dom.pendingFrames() > 0) dom.nextFrame();
    dom.renderer.render.mockClear();
    view.requestRender();
    const first = view.holdFrames();
    const second = view.holdFrames();
    view.requestRender();
    dom.resizeContainer(400, 400);
    while (dom.pendingFrames() > 0) dom.nextFrame();
    first();
    first();
    dom.nextFrame();
    expect(dom.renderer.render).not.toHaveBeenCalled();
    second();
    expect(dom.pendingFrames()).toBe(1);
    dom.nextFrame();
    dom.nextFrame();
    expect(dom.renderer.render).toHaveBeenCalledTimes(1);
  });

  it('tells, in a task of its own, when the next frame is drawn; at once while the page is hidden; never once disposed', async () => {
    vi.useFakeTimers();
    try {
      const { dom, view } = viewport();
      view.start();
      while (dom.pendingFrames() > 0) dom.nextFrame();
      const told = vi.fn();
      void view.afterNextFrame().then(told);
      await vi.runAllTimersAsync();
      expect(told).not.toHaveBeenCalled();
      dom.nextFrame();
      expect(dom.renderer.render).toHaveBeenCalled();
      await Promise.resolve();
      expect(told).not.toHaveBeenCalled();
      await vi.runAllTimersAsync();
      expect(told).toHaveBeenCalledTimes(1);

      void view.afterNextFrame().then(told);
      Object.assign(document, { visibilityState: 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
      await vi.runAllTimersAsync();
      expect(told).toHaveBeenCalledTimes(2);

      Object.assign(document, { visibilityState: 'visible' });
      void view.afterNextFrame().then(told);
      view.dispose();
      dom.nextFrame();
      Object.assign(document, { visibilityState: 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
      await vi.runAllTimersAsync();
      expect(told).toHaveBeenCalledTimes(2);
    } finally {
      vi.useRealTimers();
    }
  });

  it('a collapsed container keeps the last size; the next real size applies', () => {
    const { dom, view, onAspectChange } = viewport();
    view.start();
    dom.renderer.setSize.mockClear();
    dom.resizeContainer(0, 300);
    expect([view.camera.aspect, dom.renderer.setSize.mock.calls.length]).toEqual([2, 0]);
    dom.resizeContainer(300, 300);
    expect(view.camera.aspect).toBe(1);
    expect(dom.renderer.setSize).toHaveBeenLastCalledWith(300, 300, false);
    expect(onAspectChange).toHaveBeenLastCalledWith(1);
  });

  it('after dispose no frame is drawn and resizes do nothing', () => {
    const { dom, view } = viewport();
    view.start();
    view.dispose();
    view.requestRender();
    dom.nextFrame();
    dom.container.clientWidth = 100;
    dom.window.dispatchEvent(new Event('resize'));
    dom.resizeContainer(100, 100);
    expect(dom.renderer.render).not.toHaveBeenCalled();
    expect(view.camera.aspect).toBe(2);
    expect(dom.renderer.dispose).toHaveBeenCalled();
  });

  it('finds the ground point under the pointer, or the origin when the ray misses', () => {
    const { view } = viewport();
    const round = (n: number) => Math.round(n * 1e3) / 1e3 + 0;
    view.camera.position.set(2, 5, 6);
    view.camera.lookAt(2, 0, 1);
    view.camera.updateMatrixWorld();
    view.updateMouseNDC(new Vector2(0, 0));
    expect(view.getMouseWorldPosition().toArray().map(round)).toEqual([2, 0, 1]);
    view.camera.lookAt(2, 10, 1);
    view.camera.updateMatrixWorld();
    expect(view.getMouseWorldPosition().toArray()).toEqual([0, 0, 0]);
    view.camera.lookAt(10, 5, 6);
    view.camera.updateMatrixWorld();
    expect(view.getMouseWorldPosition().toArray()).toEqual([0, 0, 0]);
  });

  it('orbiting stays off while any reason holds it off', () => {
    const { view } = viewport();
    view.setControlsEnabled(false, 'viewLock');
    view.setControlsEnabled(false, 'gizmoDrag');
    view.setControlsEnabled(true, 'gizmoDrag');
    expect(view.controls.enabled).toBe(false);
    view.setControlsEnabled(true, 'viewLock');
  });
});
