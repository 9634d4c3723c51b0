import { Group, type Object3D } from 'three';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { notifications } from '$lib/services/notifications.svelte';
import { memoryStorage } from '$lib/services/test-support';
import { clearModelLoadFailures } from '$lib/services/scene-object-meshes';
import { SceneManager } from '../core/scene-manager';
import { MVRSceneObject, MVRTruss } from '../scene-model';
import { installFakeDom } from '../testing/fake-dom';
import { createParametricTruss } from './truss-config';
import {
  placeSceneObjectTemplate,
  sceneObjectExportState,
  sceneObjectTemplateOf,
  trussExportState,
  trussFromTemplate,
  trussTemplateOf
} from './templates';

const loader = vi.hoisted(() => ({ loadModelFile: vi.fn() }));
vi.mock('$lib/services/model-file-loaders', () => loader);

let infos: string[];

beforeEach(() => {
  infos = [];
  vi.spyOn(notifications, 'info').mockImplementation((message) => void infos.push(message));
  vi.spyOn(notifications, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  clearModelLoadFailures();
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const box = { kind: 'primitive' as const, primitive: 'box', params: { width: 2, height: 1, depth: 1 } };

function sceneObject(name: string, userData: Record<string, unknown>): MVRSceneObject {
  const object = new MVRSceneObject(name);
  Object.assign(object.userData, userData);
  return object;
}

describe('template export', () => {
  const truss = createParametricTruss({ shape: 'pipe', section: { width: 0.05, height: 0.05 }, length: 3 }, 'Pipe');

  it.each([
    [[truss], ''],
    [[truss, createParametricTruss({ shape: 'pipe', section: { width: 1, height: 1 }, length: 1 }, 'B')], 'Select a single truss to export'],
    [[new MVRSceneObject('S')], 'Select a single truss to export']
  ])('allows a truss export of %# with reason "%s"', (selected, reason) => {
    expect(trussExportState(selected).reason).toBe(reason);
  });

  it.each([
    [[sceneObject('Crate', { geometry: box })], ''],
    [[sceneObject('Ruler_1', { geometry: box, kalverin: { isRuler: true } })], "Rulers can't be exported as a scene object template"],
    [[sceneObject('Empty', { geometries: [] })], 'This scene object has no geometry to export'],
    [[sceneObject('A', { geometry: box }), sceneObject('B', { geometry: box })], 'Select a single scene object to export'],
    [[truss], 'Select a single scene object to export']
  ])('allows a scene-object export of %# with reason "%s"', (selected, reason) => {
    expect(sceneObjectExportState(selected).reason).toBe(reason);
  });

  it('keeps deep copies of what it exports', () => {
    const object = sceneObject('Crate', { geometry: box });
    object.materialColor = '#ff0000';
    const template = sceneObjectTemplateOf(object);
    expect(template).toEqual({ name: 'Crate', materialColor: '#ff0000', geometry: box });
    expect(template.geometry).not.toBe(box);
    const parts = sceneObjectTemplateOf(sceneObject('Deck', { geometries: [{ kind: 'import', relativePath: 'a.glb', format: 'glb' }] }));
    expect(Object.keys(parts)).toEqual(['name', 'geometries']);
    expect(trussTemplateOf(truss).userData).toEqual(truss.userData);
    expect(trussTemplateOf(truss).userData.kalverin).not.toBe(truss.userData.kalverin);
  });
});

describe('placing templates', () => {
  function sceneManager() {
    const dom = installFakeDom();
    return new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
  }

  it('stands a truss template at 4 m over the origin', () => {
    const source = createParametricTruss({ shape: 'triangulated', section: { width: 0.39, height: 0.39 }, length: 8 }, 'Tri');
    const truss = trussFromTemplate(trussTemplateOf(source));
    expect(truss).toBeInstanceOf(MVRTruss);
    expect([truss.name, truss.shape, truss.length, truss.section.width]).toEqual(['Tri', 'triangulated', 8, 0.39]);
    expect(truss.position.toArray()).toEqual([0, 4, 0]);
  });

  it('places a scene-object template at 0.5 m, named and coloured as the template', () => {
    const manager = sceneManager();
    const placed: Object3D[] = [];
    placeSceneObjectTemplate({ name: 'Crate', materialColor: '#ff0000', geometry: box }, manager, (object) => placed.push(object));
    const [object] = placed as MVRSceneObject[];
    expect([object.name, object.materialColor, object.position.y]).toEqual(['Crate', '#ff0000', 0.5]);
    expect(object.userData.geometry).toEqual(box);
    expect(object.children).toHaveLength(1);

    placeSceneObjectTemplate({ name: 'Nothing' }, manager, (object) => placed.push(object));
    expect(placed).toHaveLength(1);
  });

  it('places a template whose model file is gone, with a placeholder and a toast', async () => {
    vi.stubGlobal('localStorage', memoryStorage({ kalverin_settings: JSON.stringify({ dataDirectory: '/home/u/plans' }) }));
    loader.loadModelFile.mockRejectedValue(new Error('404'));
    const placed: Object3D[] = [];
    placeSceneObjectTemplate(
      { name: 'Stage', geometries: [{ kind: 'import', relativePath: 'gone.glb', format: 'glb' }] },
      sceneManager(),
      (object) => placed.push(object)
    );
    expect(placed).toHaveLength(1);
    await vi.waitFor(() => expect(infos).toEqual(['Geometry not found for "Stage" — showing placeholder']));
    const part = placed[0].children[0] as Group;
    expect(part.children.some((child) => child.userData.isPlaceholder)).toBe(true);
  });
});
