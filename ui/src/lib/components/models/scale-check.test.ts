import { Group } from 'three';
import { describe, expect, it } from 'vitest';
import type { ScaleReviewItem } from '$lib/services/scale-review-items';
import { exactSizeFactor, fileNameOf, formatSize, initialChoice, introText, previewSize, usedByText } from './scale-check';

const item = (extra: Partial<ScaleReviewItem> = {}): ScaleReviewItem => ({
  relativePath: 'sets\\riser.glb',
  name: 'Riser',
  objects: [new Group()],
  detectedMaxDim: 1800,
  renderedMaxDim: 1800,
  ...extra
});

describe('scale check dialog', () => {
  it.each([
    ['a suggested unit', item({ suggestedUnit: 'cm' }), 'cm', '18.00 m'],
    ['a suggested override', item({ suggestedOverride: 0.001, detectedMaxDim: 250000 }), 'auto', '250 m'],
    ['no suggestion', item({ detectedMaxDim: 50000 }), 'm', `${(50000).toLocaleString()} m`]
  ])('starts from %s and previews its size', (_, entry, choice, preview) => {
    expect(initialChoice(entry)).toBe(choice);
    expect(formatSize(previewSize(entry, initialChoice(entry)))).toBe(preview);
  });

  it('writes sizes, file names and the texts of the list', () => {
    const grouped = (n: number) => `${n.toLocaleString()} m`;
    expect([0.005, 2.4, 99.994, 100, 1800.4, 250000].map(formatSize)).toEqual(['0.01 m', '2.40 m', '99.99 m', '100 m', grouped(1800), grouped(250000)]);
    expect(fileNameOf('sets\\riser.glb')).toBe('riser.glb');
    expect(fileNameOf('a/b/truss.3ds')).toBe('truss.3ds');
    expect(usedByText(item())).toBe('Riser');
    expect(usedByText(item({ objects: [new Group(), new Group()] }))).toBe('used by 2 objects');
    expect(introText(1)).toBe("1 model imported at an unusual scale. Declare each model's source unit, or keep it as-is.");
    expect(introText(3)).toBe("3 models imported at an unusual scale. Declare each model's source unit, or keep it as-is.");
  });

  it.each([
    ['2.4', 2.4 / 1800],
    ['', null],
    ['0', null],
    ['-1', null],
    ['abc', null]
  ])('an exact size of %j gives the factor %s', (entry, factor) => {
    expect(exactSizeFactor(item(), entry)).toBe(factor);
  });
});
