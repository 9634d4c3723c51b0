// What a stored record must hold before the loader builds an object from it.
import { isRecord } from '$lib/services/is-record';
import { SAVED_OBJECT_TYPES } from './format';

const EULER_ORDERS = new Set(['XYZ', 'YXZ', 'ZXY', 'ZYX', 'YZX', 'XZY']);

export { isRecord };

const isTriple = (value: unknown) => Array.isArray(value) && value.length >= 3 && value.slice(0, 3).every(Number.isFinite);

// Three angles, and an order when a fourth element is there.
const isRotation = (value: unknown) => isTriple(value) && ((value as unknown[]).length === 3 || EULER_ORDERS.has((value as unknown[])[3] as string));

// The text values that the records hold under `key`.
export const textValuesOf = (records: unknown[], key: string): string[] =>
  records.flatMap((record) => (isRecord(record) && typeof record[key] === 'string' ? [record[key] as string] : []));

// Why the record cannot be built, or null when it can.
export function recordProblem(record: unknown): string | null {
  if (!isRecord(record)) return 'it is not a record';
  if (typeof record.type !== 'string' || !SAVED_OBJECT_TYPES.has(record.type)) return `its type ${String(record.type)} is unknown`;
  for (const key of ['position', 'scale'] as const) if (!isTriple(record[key])) return `its ${key} is not three numbers`;
  if (!isRotation(record.rotation)) return 'its rotation is not three angles and an order';
  if (record.userData !== undefined && !isRecord(record.userData)) return 'its userData is not a record';
  return null;
}
