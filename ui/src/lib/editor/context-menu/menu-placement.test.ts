import { describe, expect, it } from 'vitest';
import { clampMenuPosition, submenuOffset } from './menu-placement';

const screen = { width: 1200, height: 800 };

describe('menu placement', () => {
  it.each([
    [100, 100, { left: 100, top: 100 }],
    [1150, 780, { left: 1000, top: 500 }],
    [-5, -5, { left: 0, top: 0 }]
  ])('a menu opened at (%d, %d) lies at %j', (x, y, expected) => {
    expect(clampMenuPosition(x, y, { width: 200, height: 300 }, screen)).toEqual(expected);
  });

  it('opens a sub-menu to the right unless the row ends within 350 px of the right edge, and keeps it on screen', () => {
    const row = (left: number, top: number) => ({ left, right: left + 200, top, width: 200 });
    expect(submenuOffset(row(100, 50), 200, screen)).toEqual({ left: 200, top: 0 });
    expect(submenuOffset(row(700, 50), 200, screen)).toEqual({ left: -180, top: 0 });
    expect(submenuOffset(row(100, 700), 300, screen)).toEqual({ left: 200, top: -200 });
    expect(submenuOffset(row(100, 100), 1000, screen)).toEqual({ left: 200, top: -100 });
  });
});
