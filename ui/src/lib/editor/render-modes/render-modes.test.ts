import {
  BoxGeometry,
  Color,
  GridHelper,
  Group,
  Mesh,
  MeshBasicMaterial,
  MeshStandardMaterial,
  PerspectiveCamera,
  Scene,
  Sprite,
  SpriteMaterial,
  Vector2,
  type WebGLRenderer
} from 'three';
import { describe, expect, it, vi } from 'vitest';
import { isHelper } from '../scene-model';
import { RenderModeManager, type SketchyPostEffect } from '../managers/render-mode-manager';
import { tintObject } from '../scene-model/tint';
import { nextRenderMode, readRenderMode, renderModeLabels, renderModeOrder } from './render-modes';
import type { RenderMode } from '../show-document/records/cameras';
import { SketchyEffect } from './sketchy-effect';

function standard(fields: Partial<MeshStandardMaterial> = {}) {
  return Object.assign(new MeshStandardMaterial({ color: new Color('#ff0000'), emissive: new Color('#010203') }), fields);
}

const settingsOf = (material: MeshStandardMaterial) => ({
  wireframe: material.wireframe,
  transparent: material.transparent,
  opacity: material.opacity,
  depthWrite: material.depthWrite,
  emissive: material.emissive.getHexString(),
  emissiveIntensity: material.emissiveIntensity
});

function setUp() {
  const scene = new Scene();
  const gizmo = new Group();
  gizmo.name = 'TransformHelper';
  const effects: (SketchyPostEffect & { camera: unknown })[] = [];
  const camera = new PerspectiveCamera();
  const manager = new RenderModeManager({
    scene,
    helpers: { isHelper },
    getGizmoHelper: () => gizmo,
    renderer: {} as WebGLRenderer,
    getActiveCamera: () => camera,
    createEffect: (_renderer, _scene, initial) => {
      const effect = { camera: initial, render: vi.fn(), setSize: vi.fn(), setCamera: vi.fn((c) => (effect.camera = c)), dispose: vi.fn() };
      effects.push(effect);
      return effect;
    }
  });
  return { scene, gizmo, manager, effects, camera };
}

function meshWith(material: MeshStandardMaterial | MeshBasicMaterial, name = '') {
  const mesh = new Mesh(new BoxGeometry(), material);
  mesh.name = name;
  return mesh;
}

describe('render modes', () => {
  it('normal → xray → wireframe → normal leaves each material as it was, without _rmo', () => {
    const { scene, manager } = setUp();
    const plain = standard();
    const glass = standard({ transparent: true, opacity: 0.5, emissiveIntensity: 0.2 });
    scene.add(meshWith(plain), new Mesh(new BoxGeometry(), [glass, plain]));
    const before = [settingsOf(plain), settingsOf(glass)];
    for (const mode of ['xray', 'wireframe', 'normal'] as const) manager.set(mode);
    expect([settingsOf(plain), settingsOf(glass)]).toEqual(before);
    expect([plain.userData._rmo, glass.userData._rmo]).toEqual([undefined, undefined]);
  });

  it('wireframe keeps a material’s own transparency; xray makes every material see-through', () => {
    const { scene, manager } = setUp();
    const glass = standard({ transparent: true, opacity: 0.5 });
    const solid = standard();
    scene.add(meshWith(glass), meshWith(solid));
    manager.set('xray');
    expect([solid.opacity, solid.transparent, solid.depthWrite, glass.opacity]).toEqual([0.3, true, false, 0.3]);
    manager.set('wireframe');
    expect([glass.wireframe, glass.transparent, glass.opacity, solid.transparent, solid.opacity, solid.depthWrite]).toEqual([
      true,
      true,
      0.5,
      false,
      1,
      true
    ]);
  });

  it('helpers, lights, the gizmo and labels keep their look', () => {
    const { scene, gizmo, manager } = setUp();
    const grid = new GridHelper(10, 10);
    const helperMesh = meshWith(standard(), 'SelectionBoxHelper');
    const gizmoMesh = meshWith(standard());
    gizmo.add(new Group().add(gizmoMesh));
    const label = new Sprite(new SpriteMaterial());
    scene.add(grid, helperMesh, gizmo, label);
    manager.set('xray');
    const untouched = [grid.material, helperMesh.material, gizmoMesh.material, label.material].flat() as { opacity: number; userData: object }[];
    expect(untouched.map((material) => [material.opacity, '_rmo' in material.userData])).toEqual(untouched.map(() => [1, false]));
  });

  it('a mesh added while in xray stays solid until applyTo', () => {
    const { scene, manager } = setUp();
    manager.set('xray');
    const material = standard();
    const late = meshWith(material);
    scene.add(late);
    expect(material.opacity).toBe(1);
    manager.applyTo(late);
    expect(material.opacity).toBe(0.3);
  });

  it('sketchy draws every object flat in its own colour and owns the post effect while on', () => {
    const { scene, manager, effects, camera } = setUp();
    const material = standard();
    scene.add(meshWith(material));
    manager.set('sketchy');
    expect([material.emissive.getHexString(), material.emissiveIntensity]).toEqual(['ff0000', 1]);
    expect(manager.getActiveEffect()).toBe(effects[0]);
    expect(effects[0].camera).toBe(camera);
    const other = new PerspectiveCamera();
    manager.setActiveCamera(other);
    manager.set('sketchy');
    expect([effects.length, effects[0].camera]).toEqual([1, other]);
    manager.set('normal');
    expect([manager.getActiveEffect(), vi.mocked(effects[0].dispose).mock.calls.length, material.emissive.getHexString()]).toEqual([null, 1, '010203']);
  });

  // Once an unknown value was applied as sketchy without its effect: flat, edgeless, uncaptioned.
  it('a stored mode that is no known value is the normal mode', () => {
    const { scene, manager, effects } = setUp();
    const material = standard();
    scene.add(meshWith(material));
    manager.set('sketch' as RenderMode);
    expect([manager.get(), effects.length, material.userData._rmo, material.emissive.getHexString()]).toEqual(['normal', 0, undefined, '010203']);
    expect([readRenderMode('xray'), readRenderMode('sketch'), readRenderMode(undefined), readRenderMode(3)]).toEqual(['xray', 'normal', 'normal', 'normal']);
  });

  // Saved settings once held a Color, which a material copy took through JSON as a number.
  it('a copy tinted while sketchy stops glowing in the normal mode', () => {
    const { scene, manager } = setUp();
    const mesh = meshWith(standard());
    mesh.userData.sharedGeometry = true;
    scene.add(mesh);
    manager.set('sketchy');
    tintObject(mesh, '#00ff00');
    const copy = mesh.material as MeshStandardMaterial;
    expect(copy.userData.instanceTint).toBe(true);
    manager.set('normal');
    expect([copy.emissive.getHexString(), copy.emissiveIntensity, copy.userData._rmo]).toEqual(['010203', 1, undefined]);
  });

  it('cycles normal, wireframe, xray, sketchy and back, with their captions', () => {
    const cycle = [nextRenderMode('normal')];
    while (cycle.length < 4) cycle.push(nextRenderMode(cycle.at(-1)!));
    expect(cycle).toEqual(['wireframe', 'xray', 'sketchy', 'normal']);
    expect(nextRenderMode('bogus')).toBe('normal');
    expect(renderModeOrder.map((mode) => renderModeLabels[mode])).toEqual(['SOLID', 'WIRE', 'XRAY', 'SKETCH']);
  });
});

describe('sketchy effect', () => {
  it('sizes its edge pass in device pixels', () => {
    let ratio = 2;
    const renderer = { getPixelRatio: () => ratio, getSize: (target: Vector2) => target.set(400, 300) } as unknown as WebGLRenderer;
    const effect = new SketchyEffect(renderer, new Scene(), new PerspectiveCamera());
    const resolution = () => (effect as unknown as { edgePass: { uniforms: { resolution: { value: Vector2 } } } }).edgePass.uniforms.resolution.value.toArray();
    expect(resolution()).toEqual([800, 600]);
    ratio = 1.5;
    effect.setSize(1000, 500);
    expect(resolution()).toEqual([1500, 750]);
  });
});
