import { Vector3, type Object3D } from 'three';
import { get } from 'svelte/store';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { MVRTruss } from '../scene-model';
import { reanalyseTrussRails, restoreTruss } from './restore-truss';
import { latticeModel } from './lattice.testing';
import { resetTrussRigSummary, trussRigSummary } from './truss-rig-summary';

// The model of every import record is a 6 m lattice along Z, delivered at once.
vi.mock('$lib/services/scene-object-meshes', () => ({
  createSceneObjectMesh: (object: Object3D, _r: unknown, _p: unknown, _g: unknown, _f: unknown, onLoaded?: (o: Object3D) => void) => {
    object.add(latticeModel(6, 0.3));
    onLoaded?.(object);
  },
  createSceneObjectParts: () => {}
}));

const GEOMETRY = { kind: 'import', relativePath: 'truss_1.glb', format: 'glb' };
const TURN_Y = [0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1];

function savedTruss(kalverin: Record<string, unknown>) {
  return { name: 'T', userData: { geometry: GEOMETRY, kalverin: { trussShape: 'rectangular', length: 6, ...kalverin } } };
}

beforeEach(() => resetTrussRigSummary());

describe('restoring trusses', () => {
  it('measures a fresh model truss: frame onto the model, rails found, counted once', () => {
    const truss = restoreTruss(savedTruss({}), 1);
    expect(truss.trussSource).toBe('mvr-geometry');
    expect(truss.length).toBeCloseTo(6);
    expect(truss.chords).toHaveLength(4);
    expect(truss.userData.kalverin.frameCorrection).toHaveLength(16);
    expect(truss.userData.geometry).toEqual(GEOMETRY);
    expect(get(trussRigSummary)).toMatchObject({ analysed: 1, withoutRails: 0 });
  });

  it('keeps a valid stored frame and stored rails and measures nothing', () => {
    const chords = [{ y: 0.1, z: 0.1 }, { y: Infinity, z: 0 }];
    const truss = restoreTruss(savedTruss({ frameCorrection: TURN_Y, rigable: true, chords, chordRadius: 0.001, chordSpan: [-3, 3] }), 1);
    expect(truss.frameCorrection).toEqual(TURN_Y);
    expect(truss.chords).toEqual([{ y: 0.1, z: 0.1 }]);
    expect(truss.chordRadius).toBe(0.01);
    expect(truss.rigable).toBe(true);
    expect(get(trussRigSummary).analysed).toBe(0);
  });

  it.each([
    ['15 numbers', TURN_Y.slice(1)],
    ['16 zeros', new Array(16).fill(0)]
  ])('rejects a stored frame of %s: the truss stays, the model is measured', (_, frameCorrection) => {
    const truss = restoreTruss({ ...savedTruss({ frameCorrection }), name: 'R' }, 1);
    expect(truss.position.toArray()).toEqual([0, 0, 0]);
    expect(truss.rotation.toArray().slice(0, 3)).toEqual([0, 0, 0]);
    const root = truss.getObjectByName('truss geometry')!;
    expect(new Vector3(0, 0, 1).applyMatrix4(root.matrix).x).toBeCloseTo(1);
    expect(truss.chords).toHaveLength(4);
  });

  it('drops a reversed stored span: no rails, not rigable, no analysis', () => {
    const truss = restoreTruss(savedTruss({ frameCorrection: TURN_Y, rigable: true, chords: [{ y: 0, z: 0 }], chordSpan: [2, 1] }), 1);
    expect(truss.chords).toEqual([]);
    expect(truss.rigable).toBe(false);
    expect(get(trussRigSummary).analysed).toBe(0);
  });

  it('places a template twice with its model records on both trusses', () => {
    const template = { name: 'Template', userData: { geometries: [GEOMETRY], trussLength: 3 } };
    const trusses = [restoreTruss(template, 1), restoreTruss(template, 1)];
    for (const truss of trusses) {
      expect(truss.userData.geometries).toEqual([GEOMETRY]);
      expect(truss.length).toBe(3);
    }
    expect(trusses[0]).not.toBe(trusses[1]);
  });

  it('reanalyses only model trusses', () => {
    const parametric = MVRTruss.build({ name: 'P' });
    expect(reanalyseTrussRails(parametric.children[0])).toBe(false);
    const truss = restoreTruss(savedTruss({ frameCorrection: TURN_Y, rigable: false }), 1);
    const root = truss.getObjectByName('truss geometry')!;
    expect(reanalyseTrussRails(root.children[0].children[0])).toBe(true);
    expect(truss.chords).toHaveLength(4);
    expect(get(trussRigSummary).analysed).toBe(0);
  });
});
