import { describe, expect, it } from 'vitest';
import { cellHexToXyY, cellXyYToHex, parseNumberField, parsePatchEditorText } from './cell-editors';

describe('cell editors', () => {
  it.each([
    ['0.0', 1, 1], ['3.600', 3, 512], ['2', 2, 1], ['abc', 1, 1], ['4.17', 4, 17]
  ])('patch text %s commits %s.%s', (text, universe, address) => {
    expect(parsePatchEditorText(text)).toEqual({ universe, address });
  });

  it('reads number fields, empty as not a number', () => {
    expect(parseNumberField('1.23')).toBe(1.23);
    expect(parseNumberField('')).toBeNaN();
    expect(parseNumberField('x')).toBeNaN();
  });

  it('converts picker colours without a gamma curve, white at full luminance', () => {
    expect(cellXyYToHex(undefined)).toBe('#ffffff');
    expect(cellHexToXyY('#000000')).toEqual({ x: 0.3127, y: 0.329, Y: 0 });
    const white = cellHexToXyY('#ffffff');
    expect(white.Y).toBeCloseTo(1);
    expect(cellXyYToHex(white)).toBe('#ffffff');
    expect(cellXyYToHex(cellHexToXyY('#804020'))).toBe('#804020');
  });
});
