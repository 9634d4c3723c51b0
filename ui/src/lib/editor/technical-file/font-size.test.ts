import { describe, expect, it } from 'vitest';
import { LEGEND_FONT_PT, steppedFontSize, TABLE_FONT_PT } from './font-size';

describe('font size steps', () => {
  it.each([
    [undefined, 1, TABLE_FONT_PT, 9],
    [undefined, -1, LEGEND_FONT_PT, 8],
    [20, -1, LEGEND_FONT_PT, 14],
    [14, 1, TABLE_FONT_PT, 14],
    [5, -1, TABLE_FONT_PT, 5],
    [7.6, 1, TABLE_FONT_PT, 9],
    [Number.NaN, 1, TABLE_FONT_PT, 9],
    ['12', -1, LEGEND_FONT_PT, 8]
  ])('%s stepped by %i (default %i) gives %i', (stored, step, fallback, expected) => {
    expect(steppedFontSize(stored, step as 1 | -1, fallback)).toBe(expected);
  });
});
