import type { XyY } from './records';

// CIE 1931 xyY <-> sRGB (D65) for colour texts "#rrggbb".

function linearise(channel: number): number {
  return channel <= 0.04045 ? channel / 12.92 : ((channel + 0.055) / 1.055) ** 2.4;
}

function compand(linear: number): number {
  return linear > 0.0031308 ? 1.055 * linear ** (1 / 2.4) - 0.055 : 12.92 * linear;
}

export function hexToXyY(hex: string): XyY {
  const value = Number.parseInt(hex.replace('#', ''), 16);
  const [r, g, b] = [16, 8, 0].map((shift) => linearise(((value >> shift) & 0xff) / 255));
  const X = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
  const Y = 0.2126729 * r + 0.7151522 * g + 0.072175 * b;
  const Z = 0.0193339 * r + 0.119192 * g + 0.9503041 * b;
  const sum = X + Y + Z;
  if (sum === 0) return { x: 0.3127, y: 0.329, Y: 0 };
  return { x: X / sum, y: Y / sum, Y };
}

// A chromaticity with no y (or none at all) is black, never a NaN colour.
export function xyYToHex({ x, y, Y }: XyY): string {
  if (!(y > 0) || !Number.isFinite(x) || !Number.isFinite(Y)) return '#000000';
  const X = (Y / y) * x;
  const Z = (Y / y) * (1 - x - y);
  const linear = [
    3.2406 * X - 1.5372 * Y - 0.4986 * Z,
    -0.9689 * X + 1.8758 * Y + 0.0415 * Z,
    0.0557 * X - 0.204 * Y + 1.057 * Z
  ];
  const digits = linear.map((v) => {
    const byte = Math.round(Math.min(Math.max(compand(v), 0), 1) * 255);
    return byte.toString(16).padStart(2, '0');
  });
  return `#${digits.join('')}`;
}
