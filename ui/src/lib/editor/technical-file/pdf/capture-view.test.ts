import { BoxGeometry, Mesh, MeshBasicMaterial, Vector2 } from 'three';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SceneManager } from '../../core/scene-manager';
import { MVRFixture, MVRSceneObject } from '../../scene-model';
import type { SavedView } from '../../show-document/records/views';
import { installFakeDom } from '../../testing/fake-dom';
import { captureViewImage } from './capture-view';

afterEach(() => vi.unstubAllGlobals());

// A scene manager whose renderer keeps a drawing size and whose canvas encodes to `blob`.
function capturingScene(blob: () => Blob | null) {
  const dom = installFakeDom();
  let size = new Vector2(800, 600);
  let pixelRatio = 2;
  const sizes: [number, number, number][] = [];
  Object.assign(dom.renderer, {
    getSize: (target: Vector2) => target.copy(size),
    getPixelRatio: () => pixelRatio,
    setPixelRatio: (ratio: number) => (pixelRatio = ratio),
    setSize: (width: number, height: number) => {
      size = new Vector2(width, height);
      sizes.push([width, height, pixelRatio]);
    }
  });
  Object.assign(dom.canvas, { toBlob: (done: (result: Blob | null) => void) => done(blob()) });
  vi.stubGlobal(
    'FileReader',
    class {
      result: string | null = null;
      onload: (() => void) | null = null;
      readAsDataURL(data: Blob) {
        this.result = `data:${data.type};base64,AAAA`;
        this.onload?.();
      }
    }
  );
  const manager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
  // No 2D context here: the capture encodes the renderer's own canvas.
  Object.assign(document, { createElement: () => ({ getContext: () => null }) });
  sizes.length = 0;
  return { dom, manager, sizes, size: () => size, pixelRatio: () => pixelRatio };
}

describe('view capture', () => {
  it('draws the view at the asked size and puts the editor back as it was', async () => {
    const scene = capturingScene(() => new Blob(['png'], { type: 'image/png' }));
    const { manager } = scene;
    manager.setRenderMode('xray');
    const view = manager.viewManager.capture('Front');
    view.camera = { ...view.camera, position: { x: 9, y: 9, z: 9 }, renderMode: 'wireframe' };
    view.labels = { enabled: true, slots: [] };
    manager.cameraManager.restoreView({ x: 1, y: 2, z: 3 }, { x: 0, y: 0, z: 0 }, 1);
    const aspect = manager.cameraManager.camera.aspect;

    const image = await captureViewImage(manager, view.id, 397, 283, 3);

    expect(image).toBe('data:image/png;base64,AAAA');
    expect(scene.sizes[0]).toEqual([1191, 849, 1]);
    expect(scene.dom.renderer.render).toHaveBeenCalled();
    expect([scene.size().x, scene.size().y, scene.pixelRatio()]).toEqual([800, 600, 2]);
    expect(manager.getRenderMode()).toBe('xray');
    expect(manager.labelManager.getConfig().enabled).toBe(false);
    expect(manager.cameraManager.camera.aspect).toBe(aspect);
    const position = manager.cameraManager.getPosition();
    [position.x, position.y, position.z].forEach((value, axis) => expect(value).toBeCloseTo(axis + 1, 9));
  });

  it('draws the view without the gizmo and the selection box, and shows them again after', async () => {
    const scene = capturingScene(() => new Blob(['png'], { type: 'image/png' }));
    const { manager } = scene;
    const riser = new MVRSceneObject('Riser');
    riser.add(new Mesh(new BoxGeometry(2, 1, 1), new MeshBasicMaterial()));
    manager.createLayer('Stage').add(riser);
    manager.selection.selectObject(riser);
    const gizmo = manager.transform.getTransformHelper();
    const box = manager.transform.selectionBox.getHelper()!;
    const shownAtDraw: boolean[][] = [];
    scene.dom.renderer.render.mockImplementation(() => shownAtDraw.push([gizmo.visible, box.visible]));
    const view = manager.viewManager.capture('Front');

    await captureViewImage(manager, view.id, 100, 100);

    expect(shownAtDraw).toEqual([[false, false]]);
    expect([gizmo.visible, box.visible]).toEqual([true, true]);
    expect(manager.transform.selectionBox.getHelper()).toBe(box);
  });

  it("draws the view's labels in its picture and the editor's again after, telling no edit", async () => {
    const scene = capturingScene(() => new Blob(['png'], { type: 'image/png' }));
    const { dom, manager } = scene;
    const spot = new MVRFixture('Spot');
    manager.createLayer('Rig').add(spot);
    const view = manager.viewManager.capture('Names');
    view.labels = { enabled: true, slots: [{ position: 'top', columns: [{ id: 'mvrName', color: '#ffffff' }] }] };
    const own = manager.labelManager.getConfig();
    manager.markClean();
    while (dom.pendingFrames() > 0) dom.nextFrame();
    const shownAtDraw: unknown[] = [];
    dom.renderer.render.mockImplementation(() => shownAtDraw.push(manager.labelManager.labelsOf(spot)));

    await captureViewImage(manager, view.id, 100, 100);

    expect(shownAtDraw).toEqual([[[{ text: 'Spot', color: '#ffffff' }]]]);
    expect([manager.labelManager.getConfig(), manager.labelManager.labelsOf(spot)]).toEqual([own, []]);
    expect(manager.hasUnsavedChanges()).toBe(false);
    // The capture drew over the editor's frame: a frame of the editor's own is asked for.
    expect(dom.pendingFrames()).toBeGreaterThan(0);
  });

  it('answers null for a view the show does not have, changing nothing', async () => {
    const scene = capturingScene(() => new Blob());
    expect(await captureViewImage(scene.manager, 'gone', 100, 100)).toBeNull();
    expect(scene.sizes).toEqual([]);
  });

  it('a failed capture restores the editor and does not stop the next one', async () => {
    let calls = 0;
    const scene = capturingScene(() => (++calls === 1 ? null : new Blob(['png'], { type: 'image/png' })));
    const view = scene.manager.viewManager.capture('Top');
    const first = captureViewImage(scene.manager, view.id, 10, 10);
    const second = captureViewImage(scene.manager, view.id, 10, 10);
    await expect(first).rejects.toThrow('toBlob returned null');
    expect(await second).toMatch(/^data:image\/png/);
    expect([scene.size().x, scene.size().y]).toEqual([800, 600]);
  });

  // Each case: what the captured view holds, and what the editor shows that the capture must leave.
  const cases: [string, (view: SavedView) => void, (manager: SceneManager) => unknown][] = [
    ['layer visibility', (view) => (view.layers[0].visible = false), (m) => m.layerManager.getLayers()[0].visible],
    ['layer lock', (view) => (view.layers[0].locked = true), (m) => m.layerManager.getLayers()[0].userData.locked === true],
    ['class visibility', (view) => (view.classes[0].classVisible = false), (m) => m.classManager.getClasses()[0].userData.classVisible],
    ['projection', (view) => (view.camera.projection = 'orthographic'), (m) => m.getCameraProjection()],
    ['active view', () => undefined, (m) => m.activeViewId]
  ];

  it.each(cases)('leaves the editor its own %s', async (_, differ, read) => {
    const { manager } = capturingScene(() => new Blob(['png'], { type: 'image/png' }));
    manager.createLayer('Rig');
    manager.createClass('Warm');
    const view = manager.viewManager.capture('Plot');
    differ(view);
    const own = manager.viewManager.capture('Own');
    const before = read(manager);

    await captureViewImage(manager, view.id, 100, 100);

    expect(read(manager)).toEqual(before);
    expect(manager.activeViewId).toBe(own.id);
    expect(manager.getCameraProjection()).toBe('perspective');
  });
});
