import { describe, expect, it } from 'vitest';
import { clampZoom, defaultBlockRect, mmToPx, movedRect, pxToMm, resizedRect } from './page-geometry';
import { previewKey, previewSize } from './preview-size';

const rect = { x: 55, y: 110, w: 105, h: 75 };

describe('page geometry', () => {
  it('places every new block at 55, 110 mm with 105 × 75 mm', () => {
    expect(defaultBlockRect()).toEqual(rect);
  });

  it('converts between millimetres and pixels at the zoom', () => {
    expect(mmToPx(210, 1)).toBeCloseTo(793.7, 1);
    expect(mmToPx(297, 1)).toBeCloseTo(1122.5, 1);
    expect(pxToMm(mmToPx(42, 0.5), 0.5)).toBeCloseTo(42, 9);
  });

  it.each([
    [0.1, 0.25],
    [3, 2],
    [Number.NaN, 0.5],
    ['1', 0.5],
    [1, 1]
  ])('clampZoom(%s) is %s', (zoom, expected) => {
    expect(clampZoom(zoom)).toBe(expected);
  });

  it('moves on the 5 mm grid without bounds', () => {
    expect(movedRect(rect, 3, -2)).toEqual({ ...rect, x: 60, y: 110 });
    expect(movedRect(rect, 500, 0).x).toBe(555);
  });

  it.each([
    ['e', 3, 0, { ...rect, w: 110 }],
    ['s', 0, -200, { ...rect, h: 10 }],
    ['w', 12, 0, { ...rect, x: 65, w: 95 }],
    ['w', 200, 0, { ...rect, x: 150, w: 10 }],
    ['n', 0, -7, { ...rect, y: 105, h: 80 }],
    ['se', 6, 6, { ...rect, w: 110, h: 80 }],
    ['nw', -5, -5, { x: 50, y: 105, w: 110, h: 80 }]
  ] as const)('resizing from %s by %s, %s mm', (handle, dx, dy, expected) => {
    const result = resizedRect(rect, handle, dx, dy);
    expect(result).toEqual(expected);
    if (handle.includes('w')) expect(result.x + result.w).toBe(rect.x + rect.w);
  });

  it.each([
    [{ ...rect, w: 120, h: 60 }, { width: 800, height: 400 }, 'v:2.00'],
    [{ ...rect, w: 60, h: 120 }, { width: 400, height: 800 }, 'v:0.50'],
    [{ ...rect, w: 0, h: 60 }, { width: 800, height: 600 }, 'v:1.33']
  ])('previews %o at %o under key %s', (blockRect, size, key) => {
    expect(previewSize(blockRect)).toEqual(size);
    expect(previewKey('v', blockRect)).toBe(key);
  });
});
