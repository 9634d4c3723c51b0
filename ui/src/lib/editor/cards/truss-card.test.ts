import { Group } from 'three';
import { describe, expect, it } from 'vitest';
import { MVRTruss, TRUSS_SECTIONS } from '../scene-model';
import { applyTrussConfig, readTrussConfig, resetTrussToParametric, trussFacts } from './truss-card';

function importedTruss(): MVRTruss {
  const truss = MVRTruss.build({ length: 6.5, trussSource: 'mvr-geometry', shape: 'pipe' });
  const root = new Group();
  root.userData.isTrussGeometryRoot = true;
  truss.add(root);
  truss.userData.geometries = [{ kind: 'import', relativePath: 'models/truss-3m.glb' }];
  truss.applyRigRails({ chords: [{ y: 0.1, z: 0.1 }, { y: -0.1, z: 0.1 }], radius: 0.02, span: [-3, 3], rigable: true });
  return truss;
}

describe('truss card operations', () => {
  it('describes an imported truss by its first model file when it has no source name', () => {
    expect(trussFacts(importedTruss())).toEqual({
      source: 'MVR geometry',
      model: 'models/truss-3m.glb',
      measuredLength: '6.500 m',
      rigRails: '2 chords',
      rigable: true
    });
    const flat = MVRTruss.build({ rigable: false });
    expect(trussFacts(flat)).toMatchObject({ source: 'Parametric', model: '—', rigRails: 'none detected — not distributable' });
  });

  it('a kept import stays a model truss; a revert makes a rectangular F34 truss of the same length', () => {
    const kept = importedTruss();
    applyTrussConfig(kept, readTrussConfig(kept));
    expect(kept.children.some((child) => child.userData.isTrussGeometryRoot)).toBe(true);
    expect(kept.trussSource).toBe('mvr-geometry');

    const reverted = importedTruss();
    resetTrussToParametric(reverted);
    applyTrussConfig(reverted, readTrussConfig(reverted));
    expect(reverted.children.some((child) => child.userData.isTrussGeometryRoot)).toBe(false);
    expect(reverted.children.some((child) => child.userData.isTrussMesh)).toBe(true);
    expect([reverted.trussSource, reverted.shape, reverted.section, reverted.length]).toEqual([
      'parametric',
      'rectangular',
      TRUSS_SECTIONS.F34,
      6.5
    ]);
    expect([reverted.chords, reverted.userData.geometries]).toEqual([[], undefined]);
  });

  it('a parametric truss takes the edited geometry, zero sizes falling back', () => {
    const truss = MVRTruss.build({});
    applyTrussConfig(truss, { shape: 'triangulated', section: { width: 0, height: 0.4 }, length: Number.NaN });
    expect([truss.shape, truss.section, truss.length]).toEqual(['triangulated', { width: 0.29, height: 0.4 }, 10]);
  });
});
