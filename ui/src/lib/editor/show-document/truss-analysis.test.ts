import { Vector3 } from 'three';
import { get } from 'svelte/store';
import { beforeEach, describe, expect, it } from 'vitest';
import { MVRTruss } from '../scene-model';
import { detectRailsFromPoints } from './rig-rails';
import { analyseTrussRails } from './restore-truss';
import { applyFreshFrameCorrection, createTrussGeometryRoot } from './truss-frame';
import { formatTrussRigSummary, resetTrussRigSummary, trussRigSummary } from './truss-rig-summary';
import { blockModel, latticeModel } from './lattice.testing';

function modelTruss(): { truss: MVRTruss; root: ReturnType<typeof createTrussGeometryRoot> } {
  const truss = MVRTruss.build({ name: 'T', trussSource: 'mvr-geometry' });
  const root = createTrussGeometryRoot();
  truss.add(root);
  return { truss, root };
}

function worldPoint(object: { updateWorldMatrix(a: boolean, b: boolean): void; localToWorld(v: Vector3): Vector3 }, p: Vector3) {
  object.updateWorldMatrix(true, true);
  return object.localToWorld(p.clone());
}

beforeEach(() => resetTrussRigSummary());

describe('truss frame correction and rails', () => {
  it('moves the frame onto a lattice along Z and finds its four chords', () => {
    const { truss, root } = modelTruss();
    const model = latticeModel(6, 0.3, [1, 2, 3]);
    root.add(model);
    const corner = model.children[0];
    const before = worldPoint(corner, new Vector3());

    applyFreshFrameCorrection(truss, root);
    analyseTrussRails(truss, root);

    expect(truss.length).toBeCloseTo(6);
    expect(worldPoint(corner, new Vector3()).distanceTo(before)).toBeLessThan(1e-9);
    truss.updateWorldMatrix(true, false);
    const trussX = new Vector3(1, 0, 0).transformDirection(truss.matrixWorld);
    expect(Math.abs(trussX.z)).toBeCloseTo(1);
    expect(truss.position.toArray().map((n) => Number(n.toFixed(9)))).toEqual([1, 2, 3]);
    expect(truss.chords).toHaveLength(4);
    for (const chord of truss.chords) {
      expect(Math.abs(Math.abs(chord.y) - 0.15)).toBeLessThan(0.01);
      expect(Math.abs(Math.abs(chord.z) - 0.15)).toBeLessThan(0.01);
    }
    expect(truss.rigable).toBe(true);
    expect(truss.chordSpan![0]).toBeCloseTo(-3);
    expect(truss.chordSpan![1]).toBeCloseTo(3);
    expect(truss.userData.kalverin.frameCorrection).toHaveLength(16);
    expect(get(trussRigSummary)).toMatchObject({ analysed: 1, withoutRails: 0 });
  });

  it('gives a stubby model no rails and counts it once', () => {
    const { truss, root } = modelTruss();
    root.add(blockModel(0.5, 0.4, 0.4));
    applyFreshFrameCorrection(truss, root);
    analyseTrussRails(truss, root);
    analyseTrussRails(truss, root);
    expect(truss.chords).toEqual([]);
    expect(truss.rigable).toBe(false);
    expect(get(trussRigSummary)).toMatchObject({ analysed: 1, withoutRails: 1 });
  });

  it('leaves placeholders out of the measure', () => {
    const { truss, root } = modelTruss();
    const placeholder = blockModel(40, 1, 1);
    placeholder.userData.isPlaceholder = true;
    root.add(placeholder, latticeModel(6, 0.3));
    applyFreshFrameCorrection(truss, root);
    expect(truss.length).toBeCloseTo(6);
  });

  it.each([
    ['fewer than four points', [0, 0, 0, 1, 0, 0, 2, 0, 0], { rigable: false, chords: [], span: [0, 0] }],
    ['no cross-section', [0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0], { rigable: false, chords: [], span: [0, 3] }],
    ['too short for its section', [0, 0, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1], { rigable: false, chords: [], span: [0, 1] }]
  ])('finds no rails in %s', (_, points, expected) => {
    expect(detectRailsFromPoints(points)).toMatchObject(expected);
  });

  it('joins neighbouring cells into one rail and ignores points that are not finite', () => {
    const points: number[] = [];
    for (const x of [0, 10]) for (const [y, z] of [[0, 0], [0.02, 0], [1, 1], [1, 0.98]]) points.push(x, y, z);
    points.push(NaN, 0, 0, 5, Infinity, 0);
    const rails = detectRailsFromPoints(points);
    expect(rails.rigable).toBe(true);
    expect(rails.chords).toEqual([
      { y: 0.01, z: 0 },
      { y: 1, z: 0.99 }
    ]);
    expect(rails.span).toEqual([0, 10]);
    expect(rails.radius).toBeCloseTo(0.01);
  });

  it.each([
    [{ analysed: 3, withoutRails: 1, round: 1 }, '3 imported trusses, 1 without rig rails'],
    [{ analysed: 1, withoutRails: 1, round: 1 }, '1 imported truss, 1 without rig rails'],
    [{ analysed: 4, withoutRails: 0, round: 1 }, null]
  ])('summarises %o', (state, text) => {
    expect(formatTrussRigSummary(state)).toBe(text);
  });
});
