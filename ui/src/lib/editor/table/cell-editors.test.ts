import { describe, expect, it } from 'vitest';
import { hexToXyY } from '../scene-model';
import { cellColourHex, parseNumberField, parsePatchEditorText } from './cell-editors';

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

  // The card's conversion with the sRGB curve: a grey set on a card opens as the same grey.
  it.each([
    ['no colour', undefined, '#ffffff'],
    ['a grey set on a card', hexToXyY('#808080'), '#808080'],
    ['y 0', { x: 0.3, y: 0, Y: 1 }, '#000000'],
    ['y not a number', { x: 0.3, y: Number.NaN, Y: 1 }, '#000000']
  ])('the colour picker opens %s at %s', (_case, value, hex) => {
    expect(cellColourHex(value)).toBe(hex);
  });
});
