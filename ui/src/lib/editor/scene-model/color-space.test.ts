import { describe, expect, it } from 'vitest';
import { hexToXyY, xyYToHex } from './index';

describe('xyY colour conversions', () => {
  it.each([
    ['#ffffff', 0.3127, 0.329, 1],
    ['#ff0000', 0.64, 0.33, 0.2127],
    ['#000000', 0.3127, 0.329, 0]
  ])('%s reads as xyY (%f, %f, %f)', (hex, x, y, Y) => {
    const colour = hexToXyY(hex);
    expect(colour.x).toBeCloseTo(x, 3);
    expect(colour.y).toBeCloseTo(y, 3);
    expect(colour.Y).toBeCloseTo(Y, 3);
  });

  it.each(['#ffffff', '#ff0000', '#3b82f6', '#14b8a6', '#000000'])('%s survives the round trip', (hex) => {
    expect(xyYToHex(hexToXyY(hex))).toBe(hex);
  });

  it('y 0 is black; out-of-gamut channels are limited', () => {
    expect(xyYToHex({ x: 0.3, y: 0, Y: 1 })).toBe('#000000');
    expect(xyYToHex({ x: 0.7, y: 0.29, Y: 1 })).toMatch(/^#ff[0-9a-f]{2}00$/);
  });
});
