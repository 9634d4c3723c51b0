import { Group, Mesh, type MeshStandardMaterial } from 'three';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SceneManager } from '../core/scene-manager';
import { MVRTruss } from '../scene-model';
import { installFakeDom } from '../testing/fake-dom';
import { createFocusPoint, createSupport, primitiveRecord } from './palette';
import { placeLibraryObject } from './place-library-object';
import {
  applyTrussConfig,
  createParametricTruss,
  describeTruss,
  resetTrussToParametric,
  sectionKeyOf
} from './truss-config';

afterEach(() => vi.unstubAllGlobals());

function sceneManager() {
  const dom = installFakeDom();
  return new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
}

const meshColours = (object: Group) =>
  object.children.filter((child): child is Mesh => child instanceof Mesh).map((mesh) => `#${(mesh.material as MeshStandardMaterial).color.getHexString()}`);

// A truss drawn from an imported model, as the loader leaves it.
function modelTruss(userData: Record<string, unknown>): MVRTruss {
  const truss = MVRTruss.build({ name: 'Imported', trussSource: 'mvr-geometry', length: 6 });
  Object.assign(truss.userData, userData);
  const root = new Group();
  root.userData.isTrussGeometryRoot = true;
  truss.add(root);
  truss.applyRigRails({ chords: [{ y: 0.1, z: 0.1 }], radius: 0.02, span: [-3, 3], rigable: true });
  return truss;
}

describe('placing library objects', () => {
  it('puts a support into the scene untinted without an active layer', () => {
    const manager = sceneManager();
    const created = vi.fn();
    const support = createSupport();
    placeLibraryObject(support, { sceneManager: manager, onObjectCreated: created });
    expect(support.parent).toBe(manager);
    expect(meshColours(support)).toEqual(['#666666', '#666666']);
    expect(manager.hasUnsavedChanges()).toBe(true);
    expect(created).toHaveBeenCalledWith(support);
    expect([support.chainLength, support.position.y, support.name]).toEqual([2, 5, expect.stringMatching(/^Support_\d+$/)]);
  });

  it('tints a support in the colour of the active layer', () => {
    const manager = sceneManager();
    const layer = manager.createLayer('Rig', '#22c55e');
    const support = createSupport();
    placeLibraryObject(support, { sceneManager: manager });
    expect(support.parent).toBe(layer);
    expect(meshColours(support)).toEqual(['#22c55e', '#22c55e']);
  });

  it('places nothing without a parent', () => {
    const point = createFocusPoint();
    placeLibraryObject(point, { sceneManager: null });
    expect(point.parent).toBeNull();
    expect(point.position.y).toBe(2);
  });

  it('copies the primitive defaults into each record', () => {
    const record = primitiveRecord('box');
    record.params!.width = 3;
    expect(primitiveRecord('box')).toEqual({ kind: 'primitive', primitive: 'box', params: { width: 1, height: 1, depth: 1 } });
  });
});

describe('truss configuration', () => {
  it('falls back to 10 m and the F34 sizes for empty or zero values', () => {
    const truss = createParametricTruss({ shape: 'triangulated', section: { width: 0, height: 0.3 }, length: undefined }, 'Truss_1');
    expect([truss.name, truss.shape, truss.length, truss.section]).toEqual(['Truss_1', 'triangulated', 10, { width: 0.29, height: 0.3 }]);
    expect(truss.userData.kalverin).toMatchObject({ trussShape: 'triangulated', length: 10 });
  });

  it.each([
    [{ width: 0.39, height: 0.39 }, 'F44'],
    [{ width: 0.3, height: 0.29 }, 'custom'],
    [{ width: 0.048, height: 0.048 }, 'PIPE_48']
  ])('names the section %o as %s', (section, key) => {
    expect(sectionKeyOf(section)).toBe(key);
  });

  it('changes nothing on a model truss, and resets nothing on a parametric one', () => {
    const model = modelTruss({ geometries: [{ kind: 'import', relativePath: 'deck_1.glb', format: 'glb' }] });
    applyTrussConfig(model, { shape: 'pipe', section: { width: 1, height: 1 }, length: 2 });
    expect([model.shape, model.length]).toEqual(['rectangular', 6]);

    const parametric = createParametricTruss({ shape: 'pipe', section: { width: 0.05, height: 0.05 }, length: 4 }, 'P');
    resetTrussToParametric(parametric);
    expect([parametric.shape, parametric.length]).toEqual(['pipe', 4]);
    applyTrussConfig(parametric, { shape: 'rectangular', section: { width: 0.22, height: 0.22 }, length: -1 });
    expect([parametric.shape, parametric.length, parametric.section]).toEqual(['rectangular', 10, { width: 0.22, height: 0.22 }]);
  });

  it('describes a model truss by its first model file when it has no source name', () => {
    const truss = modelTruss({
      geometries: [
        { kind: 'import', relativePath: 'deck_1.glb', format: 'glb' },
        { kind: 'import', relativePath: 'deck_2.glb', format: 'glb' }
      ]
    });
    expect(describeTruss(truss)).toEqual({ source: 'MVR geometry', modelName: 'deck_1.glb', length: 6, chordCount: 1, rigable: true });
    expect(describeTruss(createParametricTruss({ shape: 'pipe', section: { width: 1, height: 1 }, length: 3 }, 'P')).modelName).toBe('—');
  });

  it('turns a model truss into a parametric box of the same length', () => {
    const truss = modelTruss({ geometry: { kind: 'import', relativePath: 'a.glb', format: 'glb' }, geometrySourceName: 'A' });
    truss.geometrySourceName = 'A';
    resetTrussToParametric(truss);
    expect(truss.children.some((child) => child.userData.isTrussGeometryRoot)).toBe(false);
    expect(truss.children.some((child) => child.userData.isTrussMesh)).toBe(true);
    expect(truss.children.some((child) => child.userData.isTrussRails)).toBe(false);
    expect(['geometry', 'geometries', 'geometrySourceName'].filter((key) => key in truss.userData)).toEqual([]);
    expect(truss.userData.kalverin).toEqual({
      trussShape: 'rectangular',
      trussSection: { width: 0.29, height: 0.29 },
      length: 6,
      trussSource: 'parametric'
    });
  });
});
