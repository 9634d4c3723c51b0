import { BufferGeometry, Float32BufferAttribute, Mesh, BoxGeometry, PerspectiveCamera, Points } from 'three';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';
import { describe, expect, it, vi } from 'vitest';
import { CameraManager, sanitizeZoom } from './camera-manager';
import { showChange } from './show-change';
import type { CameraPreset } from '../show-document/records/cameras';

function cameras() {
  const camera = new PerspectiveCamera(75, 1.5, 0.1, 10000);
  camera.position.set(0, 2, 5);
  const controls = new OrbitControls(camera);
  const edited = vi.fn();
  return { camera, controls, edited, manager: new CameraManager({ camera, controls, edited }) };
}

function pointAt(x: number, y: number, z: number): Points {
  const geometry = new BufferGeometry().setAttribute('position', new Float32BufferAttribute([0, 0, 0], 3));
  const point = new Points(geometry);
  point.position.set(x, y, z);
  return point;
}

function boxAt(x: number, y: number, z: number): Mesh {
  const box = new Mesh(new BoxGeometry(2, 1, 1));
  box.position.set(x, y, z);
  return box;
}

const round = (n: number, digits = 4) => Number(n.toFixed(digits)) + 0;

describe('camera manager', () => {
  it.each([
    [2.5, 2.5],
    [0, 1],
    [-1, 1],
    [Number.POSITIVE_INFINITY, 1],
    [Number.NaN, 1],
    [undefined, 1],
    ['2', 1],
    [1e6, 1e6]
  ])('sanitizeZoom(%s) is %s', (zoom, expected) => {
    expect(sanitizeZoom(zoom)).toBe(expected);
  });

  it('starts with an orthographic camera framing 10 m at the perspective aspect', () => {
    const { manager } = cameras();
    const ortho = manager.orthographicCamera;
    expect([ortho.left, ortho.right, ortho.top, ortho.bottom, ortho.near, ortho.far]).toEqual([-7.5, 7.5, 5, -5, -10000, 10000]);
    expect(manager.getActiveCamera()).toBe(manager.camera);
  });

  it('switching projection keeps the framed height and the distance', () => {
    const { camera, controls, manager } = cameras();
    manager.setProjection('orthographic');
    expect(manager.getActiveCamera()).toBe(manager.orthographicCamera);
    expect(controls.object).toBe(manager.orthographicCamera);
    expect(round(manager.getZoom(), 2)).toBe(1.21);
    expect(manager.getProjection()).toBe('orthographic');
    manager.setProjection('perspective');
    expect(round(camera.position.distanceTo(controls.target), 3)).toBe(round(Math.sqrt(29), 3));
    expect(controls.object).toBe(camera);
    expect(camera.zoom).toBe(1);
  });

  it('updating the orthographic aspect keeps its height', () => {
    const { manager } = cameras();
    manager.updateOrthographicAspect(2);
    const ortho = manager.orthographicCamera;
    expect([ortho.left, ortho.right, ortho.top, ortho.bottom]).toEqual([-10, 10, 5, -5]);
  });

  it.each([
    ['front', [1, 2, 13]],
    ['top', [1, 12, 3]],
    ['side', [11, 2, 3]]
  ] as const)('the %s view keeps the target and stands 10 m off', (view, position) => {
    const { controls, manager } = cameras();
    controls.target.set(1, 2, 3);
    manager.setView(view);
    expect(manager.getPosition().toArray().map((n) => round(n))).toEqual(position);
    expect(manager.getTarget().toArray()).toEqual([1, 2, 3]);
  });

  it('the reset view returns to the default place, target and zoom', () => {
    const { controls, manager } = cameras();
    manager.setProjection('orthographic');
    controls.target.set(4, 4, 4);
    manager.setView('reset');
    expect(manager.getPosition().toArray().map((n) => round(n))).toEqual([0, 2, 5]);
    expect(manager.getTarget().toArray()).toEqual([0, 0, 0]);
    expect(manager.getZoom()).toBe(1);
  });

  it.each([
    { projection: 'perspective', objects: () => [pointAt(3, 0, 0)], distance: 2, zoom: 1, target: [3, 0, 0] },
    { projection: 'orthographic', objects: () => [pointAt(3, 0, 0)], distance: 2, zoom: 5, target: [3, 0, 0] },
    {
      projection: 'perspective',
      objects: () => [pointAt(-1, 0, 0), boxAt(2, 0, 0)],
      distance: 8,
      zoom: 1,
      target: [1, 0, 0]
    }
  ] as const)('focus ($projection) stands back twice the largest side', ({ projection, objects, distance, zoom, target }) => {
    const { manager } = cameras();
    manager.setProjection(projection);
    const before = manager.getPosition();
    manager.focusOn(objects());
    const after = manager.getPosition();
    const centre = manager.getTarget();
    expect(centre.toArray().map((n) => round(n))).toEqual(target);
    expect(round(after.distanceTo(centre))).toBe(distance);
    expect(round(after.clone().sub(centre).normalize().dot(before.clone().sub(centre).normalize()))).toBe(1);
    expect(round(manager.getZoom())).toBe(zoom);
  });

  it('focus on nothing, or on objects without geometry, leaves the camera', () => {
    const { manager } = cameras();
    manager.focusOn([]);
    manager.focusOn([new Mesh()]);
    expect(manager.getPosition().toArray()).toEqual([0, 2, 5]);
  });

  it('presets: save, recall with a sane zoom, overwrite, rename, delete', () => {
    const { controls, manager } = cameras();
    const saved = manager.saveCamera('Front', 'perspective', 'wireframe');
    expect(saved).toMatchObject({ name: 'Front', position: { x: 0, y: 2, z: 5 }, target: { x: 0, y: 0, z: 0 }, zoom: 1 });
    manager.setCameras([
      { id: 'a', name: 'Zero', position: { x: 1, y: 1, z: 1 }, target: { x: 0, y: 0, z: 0 }, zoom: 0, projection: 'orthographic' } as CameraPreset,
      { id: 'b', name: 'Far', position: { x: 0, y: 9, z: 0 }, target: { x: 0, y: 0, z: 0 }, zoom: 3, projection: 'perspective', renderMode: 'xray' }
    ]);
    expect(manager.getCameras().map((preset) => [preset.zoom, preset.renderMode])).toEqual([
      [1, 'normal'],
      [3, 'xray']
    ]);
    manager.getCameras()[0].zoom = -2;
    expect(manager.recallCamera('a')?.name).toBe('Zero');
    expect([manager.getProjection(), manager.getZoom()]).toEqual(['orthographic', 1]);
    expect(controls.object).toBe(manager.orthographicCamera);
    expect(manager.recallCamera('missing')).toBeNull();

    manager.overwriteCamera('b', 'orthographic', 'sketchy');
    const overwritten = manager.getCameras()[1];
    expect(overwritten).toMatchObject({ id: 'b', name: 'Far', projection: 'orthographic', renderMode: 'sketchy', zoom: 1 });
    expect(Object.values(overwritten.position).map((n) => round(n))).toEqual([1, 1, 1]);
    manager.renameCamera('b', 'Side');
    manager.deleteCamera('a');
    expect(manager.getCameras().map((preset) => preset.name)).toEqual(['Side']);
  });

  const stored: CameraPreset = { id: 'a', name: 'Wide', position: { x: 1, y: 1, z: 1 }, target: { x: 0, y: 0, z: 0 }, zoom: 2, projection: 'perspective', renderMode: 'xray' };

  // Each case: the operation on a manager holding the preset "a", and whether it changed the presets.
  it.each<[string, (manager: CameraManager) => unknown, boolean]>([
    ['a save', (manager) => manager.saveCamera('Front', 'perspective', 'normal'), true],
    ['an overwrite', (manager) => manager.overwriteCamera('a', 'orthographic', 'normal'), true],
    ['an overwrite of a preset that is not there', (manager) => manager.overwriteCamera('gone', 'orthographic', 'normal'), false],
    ['a rename', (manager) => manager.renameCamera('a', 'Side'), true],
    ['a rename to the name it has', (manager) => manager.renameCamera('a', 'Wide'), false],
    ['a rename of a preset that is not there', (manager) => manager.renameCamera('gone', 'Side'), false],
    ['a delete', (manager) => manager.deleteCamera('a'), true],
    ['a delete of a preset that is not there', (manager) => manager.deleteCamera('gone'), false],
    ['an import', (manager) => manager.importPresets([stored, stored]), true],
    ['an import of nothing', (manager) => manager.importPresets([]), false],
    ['a recall', (manager) => manager.recallCamera('a'), false],
    ['the presets of a loaded show', (manager) => manager.setCameras([stored]), false]
  ])('%s tells one change of the records when it changes the presets', (_name, operation, changes) => {
    const { edited, manager } = cameras();
    manager.setCameras([stored]);
    operation(manager);
    expect(edited.mock.calls).toEqual(changes ? [[showChange.records()]] : []);
  });

  it('imports copies under new ids after the presets there are, with a usable zoom and render mode', () => {
    const { manager } = cameras();
    manager.setCameras([stored]);
    const list = manager.importPresets([{ ...stored, zoom: 0, renderMode: undefined as never }, stored]);
    expect(list.map((preset) => [preset.name, preset.zoom, preset.renderMode])).toEqual([
      ['Wide', 2, 'xray'],
      ['Wide', 1, 'normal'],
      ['Wide', 2, 'xray']
    ]);
    expect(new Set(list.map((preset) => preset.id)).size).toBe(3);
    list[1].position.x = 9;
    expect(stored.position.x).toBe(1);
  });
});
