import type { XyY } from '../scene-model/records';
import { clamp, toInteger } from './numbers';

// "u.a" typed into a patch cell: universe at least 1, address 1..512, 1 where unreadable.
export function parsePatchEditorText(text: string): { universe: number; address: number } {
  const [first = '', second] = text.split('.');
  const universe = Number.isFinite(Number.parseInt(first, 10)) ? Math.max(1, toInteger(first)) : 1;
  const address = second !== undefined && Number.isFinite(Number.parseInt(second, 10)) ? clamp(toInteger(second), 1, 512) : 1;
  return { universe, address };
}

// The number typed into a number cell; NaN for an empty or invalid field.
export function parseNumberField(text: string): number {
  return text.trim() === '' ? Number.NaN : Number(text);
}

const hexByte = (channel: number) => Math.round(clamp(channel, 0, 1) * 255).toString(16).padStart(2, '0');

// The cell picker's linear conversions (no gamma curve).
export function cellXyYToHex(value: XyY | null | undefined): string {
  if (!value) return '#ffffff';
  const { x, y, Y } = value;
  const X = Y > 0 ? (x * Y) / y : 0;
  const Z = Y > 0 ? ((1 - x - y) * Y) / y : 0;
  const red = 3.2406 * X - 1.5372 * Y - 0.4986 * Z;
  const green = -0.9689 * X + 1.8758 * Y + 0.0415 * Z;
  const blue = 0.0557 * X - 0.204 * Y + 1.057 * Z;
  return `#${hexByte(red)}${hexByte(green)}${hexByte(blue)}`;
}

export function cellHexToXyY(hex: string): XyY {
  const digits = hex.replace('#', '');
  const [r, g, b] = [0, 2, 4].map((at) => Number.parseInt(digits.slice(at, at + 2), 16) / 255);
  const X = 0.4124 * r + 0.3576 * g + 0.1805 * b;
  const Y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const Z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
  const sum = X + Y + Z;
  if (sum === 0) return { x: 0.3127, y: 0.329, Y: 0 };
  return { x: X / sum, y: Y / sum, Y };
}
