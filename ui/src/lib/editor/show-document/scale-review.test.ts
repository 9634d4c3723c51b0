import { get } from 'svelte/store';
import { Group, type Object3D } from 'three';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { GeometryRecord, ImportScaleReport } from '$lib/services/geometry-records';
import { acceptRenderedScale, applyScaleOverride, applySourceUnit, applySourceUnitToAll } from './scale-review';
import { clearScaleReview, forgetScaleReviewObjects, reportScaleIssue, scaleReviewItems } from '$lib/services/scale-review-items';

const rails = vi.hoisted(() => ({ reanalyseTrussRails: vi.fn() }));
vi.mock('$lib/editor/show-document/restore-truss', () => rails);

// An object as the loader leaves it: its record and the wrapper carrying the record's scale.
function modelObject(name: string, record: GeometryRecord, factor = 1): Object3D {
  const object = new Group();
  object.name = name;
  object.userData.geometry = record;
  const wrapper = new Group();
  wrapper.userData.isImportWrapper = true;
  wrapper.scale.setScalar(factor);
  object.add(wrapper);
  return object;
}

const report = (object: Object3D, extra: Partial<ImportScaleReport> = {}): ImportScaleReport => ({
  objectId: object.uuid,
  relativePath: (object.userData.geometry as GeometryRecord).relativePath!,
  name: object.name,
  object,
  detectedMaxDim: 1800,
  renderedMaxDim: 1800,
  suggestedUnit: 'mm',
  ...extra
});

const items = () => get(scaleReviewItems);
const wrapperScale = (object: Object3D) => object.children[0].scale.x;

beforeEach(() => {
  clearScaleReview();
  rails.reanalyseTrussRails.mockReset();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => vi.restoreAllMocks());

describe('scale review', () => {
  it('keeps one item per file with each reporting object once, the first report giving the values', () => {
    const a = modelObject('A', { kind: 'import', relativePath: 'riser.glb', format: 'glb' });
    const b = modelObject('B', { kind: 'import', relativePath: 'riser.glb', format: 'glb' });
    reportScaleIssue(report(a));
    reportScaleIssue(report(b, { detectedMaxDim: 5, name: 'other' }));
    reportScaleIssue(report(a));
    expect(items()).toEqual([
      { relativePath: 'riser.glb', name: 'A', objects: [a, b], detectedMaxDim: 1800, renderedMaxDim: 1800, suggestedUnit: 'mm' }
    ]);
  });

  it('applies a unit to every object of a file, rescales it and drops the item', () => {
    const a = modelObject('A', { kind: 'import', relativePath: 'riser.glb', format: 'glb', scaleOverride: 3 }, 3);
    const b = modelObject('B', { kind: 'import', relativePath: 'riser.glb', format: 'glb' });
    reportScaleIssue(report(a));
    reportScaleIssue(report(b));
    const onApplied = vi.fn();
    expect(applySourceUnit(items()[0], 'mm', onApplied)).toBe(true);
    for (const object of [a, b]) {
      expect(object.userData.geometry).toEqual({ kind: 'import', relativePath: 'riser.glb', format: 'glb', sourceUnit: 'mm' });
      expect(wrapperScale(object)).toBe(0.001);
    }
    expect(rails.reanalyseTrussRails.mock.calls).toEqual([[a], [b]]);
    expect(onApplied).toHaveBeenCalledTimes(1);
    expect(items()).toEqual([]);
  });

  it.each([
    ['keeps a glb as metres', { format: 'glb' }, { sourceUnit: 'm' }, 1],
    ['keeps a 3ds as millimetres', { format: '3ds' }, { sourceUnit: 'mm' }, 0.001],
    ['keeps an odd override as an override', { format: 'glb', scaleOverride: 0.3, sourceUnit: 'cm' }, { scaleOverride: 0.3 }, 0.3]
  ])('"Keep original" %s', (_, fields, pinned, factor) => {
    const object = modelObject('A', { kind: 'import', relativePath: 'set.x', ...fields }, factor);
    reportScaleIssue(report(object));
    acceptRenderedScale(items()[0]);
    expect(object.userData.geometry).toEqual({ kind: 'import', relativePath: 'set.x', format: fields.format, ...pinned });
    expect(wrapperScale(object)).toBe(factor);
  });

  it('sets an exact override in place of the unit', () => {
    const object = modelObject('A', { kind: 'import', relativePath: 'set.glb', format: 'glb', sourceUnit: 'cm' }, 0.01);
    reportScaleIssue(report(object));
    applyScaleOverride(items()[0], 0.002);
    expect(object.userData.geometry).toEqual({ kind: 'import', relativePath: 'set.glb', format: 'glb', scaleOverride: 0.002 });
    expect(wrapperScale(object)).toBe(0.002);
  });

  it('warns and drops an item whose objects no longer carry an import record', () => {
    const object = modelObject('A', { kind: 'import', relativePath: 'set.glb', format: 'glb' });
    reportScaleIssue(report(object));
    object.userData.geometry = { kind: 'primitive', primitive: 'box' };
    const onApplied = vi.fn();
    expect(applySourceUnit(items()[0], 'cm', onApplied)).toBe(false);
    expect(onApplied).not.toHaveBeenCalled();
    expect(items()).toEqual([]);
    expect(vi.mocked(console.warn).mock.calls).toEqual([['[scaleReview] no import geometry on any object of set.glb — nothing applied']]);
  });

  it('applies one unit to every item and tells once', () => {
    const a = modelObject('A', { kind: 'import', relativePath: 'a.glb', format: 'glb' });
    const b = modelObject('B', { kind: 'import', relativePath: 'b.3ds', format: '3ds' }, 0.001);
    reportScaleIssue(report(a));
    reportScaleIssue(report(b));
    const onApplied = vi.fn();
    expect(applySourceUnitToAll('cm', onApplied)).toBe(true);
    expect([wrapperScale(a), wrapperScale(b)]).toEqual([0.01, 0.01]);
    expect(onApplied).toHaveBeenCalledTimes(1);
    expect(items()).toEqual([]);
  });

  it('forgets removed objects with their descendants, dropping items left empty', () => {
    const truss = new Group();
    const inTruss = modelObject('Root', { kind: 'import', relativePath: 'truss.glb', format: 'glb' });
    truss.add(inTruss);
    const a = modelObject('A', { kind: 'import', relativePath: 'riser.glb', format: 'glb' });
    const b = modelObject('B', { kind: 'import', relativePath: 'riser.glb', format: 'glb' });
    for (const object of [inTruss, a, b]) reportScaleIssue(report(object));
    const before = items();
    forgetScaleReviewObjects([new Group()]);
    expect(items()).toBe(before);
    forgetScaleReviewObjects([truss, a]);
    expect(items().map((item) => [item.relativePath, item.objects])).toEqual([['riser.glb', [b]]]);
    forgetScaleReviewObjects([b]);
    expect(items()).toEqual([]);
  });
});
