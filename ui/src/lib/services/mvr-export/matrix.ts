// Scene matrices (metres, Y up) as MVR matrix text (millimetres, Z up).
import { Matrix4 } from 'three';
import { MVR_TO_SCENE, SCENE_TO_MVR } from '../mvr-import/matrix';

export const MM_PER_M = 1000;

// Rounded to six decimals in its shortest form, never in exponent form; a value that rounds to
// zero is "0". A value that is not finite stays as it is, and the native side refuses it by name.
export function formatMvrNumber(value: number): string {
  const rounded = Math.round(value * 1e6) / 1e6;
  if (rounded === 0) return '0';
  // From 1e21 on the engine writes exponents; such values are whole numbers.
  return Number.isFinite(rounded) && Math.abs(rounded) >= 1e21 ? BigInt(rounded).toString() : String(rounded);
}

export function toMvrMatrixText(matrix: Matrix4): string {
  const e = SCENE_TO_MVR.clone().multiply(matrix).multiply(MVR_TO_SCENE).elements;
  const translation = [e[12], e[13], e[14]].map((value) => value * MM_PER_M);
  const columns = [e.slice(0, 3), e.slice(4, 7), e.slice(8, 11), translation];
  return columns.map((column) => `{${column.map(formatMvrNumber).join(',')}}`).join('');
}

// A column-major 4 × 4 matrix from exactly 16 finite numbers, else null.
export function matrixFromArray(value: unknown): Matrix4 | null {
  if (!Array.isArray(value) || value.length !== 16) return null;
  if (!value.every((entry) => typeof entry === 'number' && Number.isFinite(entry))) return null;
  return new Matrix4().fromArray(value as number[]);
}
