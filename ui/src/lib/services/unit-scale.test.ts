import { afterEach, describe, expect, it, vi } from 'vitest';
import { formatFromExtension } from './model-formats';
import { resolveImportScale, scaleFactorBetween, suggestScale, toMetres } from './unit-scale';

afterEach(() => vi.restoreAllMocks());

describe('unit scale', () => {
  it.each([
    [{ format: 'glb' }, 1, []],
    [{ format: '3DS' }, 0.001, []],
    [{ format: 'max' }, 1, []],
    [{ format: 'glb', sourceUnit: 'cm' }, 0.01, []],
    [{ format: '3ds', sourceUnit: 'm', scaleOverride: 2.5 }, 2.5, []],
    [{ format: 'glb', sourceUnit: 'mm', scaleOverride: 0 }, 0.001, ['[unitScale] invalid scaleOverride 0 — ignored']],
    [{ format: '3ds', scaleOverride: '2' }, 0.001, ['[unitScale] invalid scaleOverride 2 — ignored']],
    [{ format: 'obj', sourceUnit: 'inch' }, 1, ['[unitScale] unknown sourceUnit "inch" — using format default']]
  ])('%j reads at factor %d', (record, factor, warnings) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(resolveImportScale(record)).toBe(factor);
    expect(warn.mock.calls.map((call) => call[0])).toEqual(warnings);
  });

  it.each([
    ['glb at 1800 units is read in millimetres', 1800, 1, { suggestedUnit: 'mm' }],
    ['glb at 50 units is closer to the reference in centimetres than in millimetres', 50, 1, { suggestedUnit: 'cm' }],
    ['glb at 0.005 units fits no unit and is classed as metres', 0.005, 1, {}],
    ['3ds at 50000 units fits no unit and is classed as metres', 50000, 0.001, {}],
    ['glb at 250000 units fits no unit and is classed as millimetres', 250000, 1, { suggestedOverride: 0.001 }],
    ['3ds at 500000 units fits no unit and is classed as centimetres', 500000, 0.001, { suggestedOverride: 0.001 * 0.01 }]
  ])('%s', (_, detected, factor, suggestion) => {
    expect(suggestScale(detected, factor)).toEqual(suggestion);
  });

  it('converts sizes and finds the factor between two sizes', () => {
    expect(toMetres(2400, 'mm')).toBeCloseTo(2.4);
    expect(toMetres(240, 'cm')).toBeCloseTo(2.4);
    expect(scaleFactorBetween(1200, 2.4)).toBeCloseTo(0.002);
    for (const [detected, wanted] of [[0, 1], [1, 0], [-1, 2], [NaN, 2], [1, Infinity]]) {
      expect(scaleFactorBetween(detected, wanted)).toBeNull();
    }
  });

  it.each([
    ['/home/u/model.STL', 'stl'],
    ['C:\\rigs\\set.piece.glb', 'glb'],
    ['stage.3ds', '3ds'],
    ['scene.dae', 'dae'],
    ['/home/u/model', null],
    ['/home/u/model.max', null]
  ])('names %s as format %s', (path, format) => {
    expect(formatFromExtension(path)).toBe(format);
  });
});
