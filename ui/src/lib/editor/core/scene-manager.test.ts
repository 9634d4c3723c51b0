import { BoxGeometry, Color, Mesh, MeshStandardMaterial, type InstancedMesh, type Object3D, type Scene } from 'three';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MVRClass, MVRFixture, MVRLayer, MVRTruss, requestRedraw } from '../scene-model';
import { installFakeDom, type FakeDom } from '../testing/fake-dom';
import { SceneManager } from './scene-manager';

afterEach(() => vi.unstubAllGlobals());

function sceneManager(config: Partial<ConstructorParameters<typeof SceneManager>[0]> = {}) {
  const dom = installFakeDom();
  const manager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer, ...config });
  return { dom, manager };
}

// Runs the frames asked for until none is pending; answers how many were drawn.
function settle(dom: FakeDom): number {
  const before = dom.renderer.render.mock.calls.length;
  for (let i = 0; dom.pendingFrames() > 0 && i < 100; i++) dom.nextFrame();
  return dom.renderer.render.mock.calls.length - before;
}

const preset = { id: 'p', name: 'P', position: { x: 1, y: 2, z: 3 }, target: { x: 0, y: 0, z: 0 }, zoom: 2, projection: 'perspective', renderMode: 'normal' } as const;

// A show loaded with one preset: no edit.
function withPreset(manager: SceneManager) {
  manager.cameraManager.setCameras([preset]);
  return preset;
}

describe('scene manager', () => {
  it.each([
    ['setGridSize', (m: SceneManager) => m.setGridSize(20), true],
    ['setGridSpacing', (m: SceneManager) => m.setGridSpacing(1), true],
    ['setGridAxisVisibility', (m: SceneManager) => m.setGridAxisVisibility('y', false), true],
    ['setAmbientLightIntensity', (m: SceneManager) => m.setAmbientLightIntensity(0.3), true],
    ['setBackgroundColor', (m: SceneManager) => m.setBackgroundColor('#202020'), true],
    ['setUniverseCount', (m: SceneManager) => m.setUniverseCount(12), true],
    ['toggleGrids', (m: SceneManager) => m.toggleGrids(), false],
    ['setCameraProjection', (m: SceneManager) => m.setCameraProjection('orthographic'), false],
    ['setCameraView', (m: SceneManager) => m.setCameraView('top'), false],
    ['recallCamera', (m: SceneManager) => m.recallCamera(withPreset(m).id), false],
    ['renameCamera', (m: SceneManager) => m.cameraManager.renameCamera(withPreset(m).id, 'y'), true],
    ['setViewLocked', (m: SceneManager) => m.setViewLocked(true), false],
    ['applyColors', (m: SceneManager) => m.applyColors(), false],
    ['setColorSource', (m: SceneManager) => m.setColorSource('class'), true],
    ['saveCamera', (m: SceneManager) => m.saveCamera('Front'), true],
    ['overwriteCamera', (m: SceneManager) => m.overwriteCamera('none'), true],
    ['importCameraPresets', (m: SceneManager) => m.importCameraPresets([preset]), true],
    ['a gizmo drag step', (m: SceneManager) => m.handleTransformChange([]), true]
  ])('%s marks the show dirty: %s', (_name, operation, dirty) => {
    const { manager } = sceneManager();
    const listener = vi.fn();
    manager.subscribeToChanges(listener);
    operation(manager);
    expect(manager.hasUnsavedChanges()).toBe(dirty);
    expect(listener).toHaveBeenCalledTimes(dirty ? 1 : 0);
  });

  it('saves grid, light and background changes in the settings', () => {
    const { manager } = sceneManager();
    manager.setGridSize(20);
    manager.setGridSpacing(0.05);
    manager.setGridAxisVisibility('x', false);
    manager.setAmbientLightIntensity(0.3);
    manager.setBackgroundColor('#202020');
    expect(manager.settings.toJSON()).toMatchObject({
      gridSize: 20,
      gridSpacing: 0.05,
      gridXVisible: false,
      ambientLightIntensity: 0.3,
      backgroundColor: '#202020'
    });
    expect([manager.helpers.gridSpacing, manager.helpers.verticalGridSide.visible, manager.helpers.ambientLight.intensity]).toEqual([0.1, false, 0.3]);
    expect(manager.getBackgroundColor()).toBe('#202020');
  });

  it("starts with the show's settings on the helpers", () => {
    const { manager } = sceneManager();
    expect([manager.helpers.gridSize, manager.helpers.gridSpacing, manager.helpers.ambientLight.intensity]).toEqual([10, 0.5, 1]);
    expect(manager.getBackgroundColor()).toBe('#1a1a1a');
  });

  it('tells listeners in subscription order until they unsubscribe', () => {
    const { manager } = sceneManager();
    const calls: string[] = [];
    manager.subscribeToChanges(() => calls.push('first'));
    const unsubscribe = manager.subscribeToChanges(() => calls.push('second'));
    manager.files.markDirty();
    unsubscribe();
    manager.notifyChanges();
    expect(calls).toEqual(['first', 'second', 'first']);
  });

  it('counts the show objects at the top, not the helpers', () => {
    const { manager } = sceneManager();
    const layer = new MVRLayer();
    layer.add(new MVRFixture(), new MVRFixture());
    manager.add(layer, new MVRClass(), new MVRTruss('Helper truss'));
    expect(manager.getSceneObjectCount()).toBe(3);
    expect(manager.resolveObjects([layer.uuid, 'nope'])).toEqual([layer]);
  });

  it('imports presets with fresh ids, appended to the present ones', () => {
    const { manager } = sceneManager();
    manager.importCameraPresets([preset]);
    const list = manager.importCameraPresets([preset]);
    expect(list).toHaveLength(2);
    expect(new Set(list.map((entry) => entry.id)).size).toBe(2);
    expect(list.map((entry) => entry.id)).not.toContain('p');
  });

  it('hands the active camera to its users after a projection switch', () => {
    const { manager } = sceneManager();
    manager.setCameraProjection('orthographic');
    const ortho = manager.cameraManager.orthographicCamera;
    expect([manager.events.camera, manager.transform.camera, manager.marquee.camera]).toEqual([ortho, ortho, ortho]);
  });

  it('frames the selection; nothing when it is empty', () => {
    const { manager } = sceneManager();
    const box = new Mesh(new BoxGeometry(1, 1, 1));
    box.position.set(4, 0, 0);
    manager.add(box);
    manager.focusOnSelection();
    expect(manager.getCameraPosition().toArray()).toEqual([0, 2, 5]);
    manager.selection.selectMultiple([box]);
    manager.focusOnSelection();
    expect(manager.cameraManager.getTarget().toArray()).toEqual([4, 0, 0]);
  });

  it('orbiting stays off after a gizmo drag while the view is locked', () => {
    const { manager } = sceneManager();
    manager.setViewLocked(true);
    manager.handleGizmoDragging(true);
    manager.handleGizmoDragging(false);
    expect(manager.viewport.controls.enabled).toBe(false);
    expect(manager.events.suppressNextClick).toBe(true);
    manager.setViewLocked(false);
    expect(manager.viewport.controls.enabled).toBe(true);
  });

  it.each<[string, (manager: SceneManager, fixture: MVRFixture) => void]>([
    ['a selection', (manager, fixture) => manager.selection.selectObject(fixture)],
    ['a show edit', (manager) => manager.files.markDirty()],
    ['a grid change', (manager) => manager.setGridSize(30)],
    ['a background change', (manager) => manager.setBackgroundColor('#202020')],
    ['a render mode', (manager) => manager.setRenderMode('xray')],
    ['the labels', (manager) => manager.refreshLabels()],
    ['a standard view', (manager) => manager.setCameraView('top')],
    ['a zoom', (manager) => manager.cameraManager.setZoom(3)],
    ['a projection switch', (manager) => manager.setCameraProjection('orthographic')],
    ['the gizmo under the pointer', (manager) => manager.transform.transformControls.dispatchEvent({ type: 'change' } as never)],
    ['a model file arriving', (_manager, fixture) => {
      const model = new Mesh(new BoxGeometry(), new MeshStandardMaterial());
      fixture.add(model);
      requestRedraw(model);
    }]
  ])('draws nothing while nothing changes; %s asks for a frame', (_name, change) => {
    const { dom, manager } = sceneManager();
    const layer = new MVRLayer();
    const fixture = new MVRFixture();
    layer.add(fixture);
    manager.add(layer);
    expect(settle(dom)).toBeGreaterThan(0);
    for (let i = 0; i < 5; i++) dom.nextFrame();
    expect(settle(dom)).toBe(0);
    change(manager, fixture);
    expect(settle(dom)).toBeGreaterThan(0);
  });

  it('renders the scene each frame with the active camera', () => {
    const { dom, manager } = sceneManager();
    dom.nextFrame();
    manager.setCameraProjection('orthographic');
    dom.nextFrame();
    expect(dom.renderer.render.mock.calls.map(([scene, camera]) => [scene === manager, camera])).toEqual([
      [true, manager.camera],
      [true, manager.cameraManager.orthographicCamera]
    ]);
  });

  it('a frame walks the helpers alone, the show drawn by its batches and stand-ins; a camera move computes and writes nothing of the show', () => {
    const { dom, manager } = sceneManager();
    const layer = new MVRLayer('Rig');
    const [geometry, material] = [new BoxGeometry(), new MeshStandardMaterial()];
    const fixtures = ['Spot 1', 'Spot 2', 'Wash'].map((name, i) => {
      const fixture = new MVRFixture(name);
      fixture.add(new Mesh(i < 2 ? geometry : new BoxGeometry(), material));
      fixture.position.x = i;
      return fixture;
    });
    layer.add(...fixtures);
    manager.add(layer);
    const walked: Object3D[][] = [];
    dom.renderer.render.mockImplementation((scene: Scene) => walked.push([...scene.children]));
    settle(dom);
    const helpers = manager.children.filter((child) => manager.helpers.isHelper(child));
    expect([walked.at(-1), manager.children.includes(layer), helpers.includes(layer)]).toEqual([helpers, true, false]);
    const [batch] = manager.partBatches.root.children as InstancedMesh[];
    const [standIn] = manager.partBatches.standIns.root.children as Mesh[];
    expect([batch.count, standIn.geometry, standIn.matrixWorld.elements[12]]).toEqual([2, (fixtures[2].children[0] as Mesh).geometry, 2]);
    // Moved without a word: no frame finds it.
    fixtures[0].position.x = 5;
    manager.camera.position.set(4, 3, 2);
    manager.viewport.controls.dispatchEvent({ type: 'change' });
    expect(settle(dom)).toBeGreaterThan(0);
    expect([manager.partBatches.slotsWritten, fixtures[0].matrixWorld.elements[12], batch.instanceMatrix.array[12]]).toEqual([0, 0, 0]);
  });

  it('recolours the scene when the colour source changes', () => {
    const { manager } = sceneManager();
    const layer = new MVRLayer();
    layer.userData.layerColor = '#ef4444';
    const mvrClass = new MVRClass();
    mvrClass.userData.classColor = '#00aaff';
    const fixture = MVRFixture.build({ classing: mvrClass.uuid });
    const mesh = new Mesh(new BoxGeometry(), new MeshStandardMaterial());
    fixture.add(mesh);
    layer.add(fixture);
    manager.add(layer, mvrClass);
    manager.applyColors();
    const colour = () => (mesh.material as MeshStandardMaterial).color.getHexString();
    expect(colour()).toBe('ef4444');
    manager.setColorSource('class');
    expect(colour()).toBe('00aaff');
  });

  it('dispose stops the loop, frees the scene and forgets the listeners', () => {
    const { dom, manager } = sceneManager();
    const material = new MeshStandardMaterial();
    const dispose = vi.spyOn(material, 'dispose');
    manager.add(new Mesh(new BoxGeometry(), material));
    const listener = vi.fn();
    manager.subscribeToChanges(listener);
    manager.files.markDirty();
    manager.dispose();
    dom.nextFrame();
    manager.notifyChanges();
    expect(dom.renderer.render).not.toHaveBeenCalled();
    expect(dom.renderer.dispose).toHaveBeenCalled();
    expect(dispose).toHaveBeenCalled();
    expect(listener).toHaveBeenCalledTimes(1);
    expect([manager.children.length, manager.hasUnsavedChanges(), manager.background]).toEqual([0, false, new Color(0x1a1a1a)]);
  });
});
