// The record of a shape the program draws itself (a parametric truss, a built-in primitive, a
// ruler), carried through an MVR file in our own data so that our import draws it again.
import type { Object3D } from 'three';
import type { GeometryRecord } from './geometry-records';
import { isRecord } from './is-record';

const isPositive = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value) && value > 0;

const isTrussRecord = (value: unknown): boolean =>
  isRecord(value) &&
  typeof value.trussShape === 'string' &&
  isRecord(value.trussSection) &&
  isPositive(value.trussSection.width) &&
  isPositive(value.trussSection.height) &&
  isPositive(value.length);

const isPrimitiveRecord = (value: unknown): boolean =>
  isRecord(value) && value.kind === 'primitive' && typeof value.primitive === 'string';

const isRulerRecord = (value: unknown): boolean => isRecord(value) && value.isRuler === true;

const hasModel = (userData: Record<string, unknown>): boolean =>
  Boolean(userData.geometry) || (Array.isArray(userData.geometries) && userData.geometries.length > 0);

// What the object draws of its own, or null when MVR's model files say it all.
export function drawnShapeRecord(object: Object3D): Record<string, unknown> | null {
  const { kalverin, geometry } = object.userData;
  if (object.type === 'MVRTruss') {
    return (object as Object3D & { trussSource?: string }).trussSource === 'mvr-geometry' ? null : { kalverin };
  }
  if (object.type !== 'MVRSceneObject') return null;
  const record: Record<string, unknown> = {};
  if (isRulerRecord(kalverin)) record.kalverin = kalverin;
  if ((geometry as GeometryRecord | undefined)?.kind === 'primitive') record.geometry = geometry;
  return Object.keys(record).length > 0 ? record : null;
}

// Puts the drawn record of an imported object into its userData; a part that does not read,
// or a shape where the file gave the object a model, is left out.
export function applyDrawnShapeRecord(type: string, text: string, userData: Record<string, unknown>, owner: string): void {
  let record: unknown;
  try {
    record = JSON.parse(text);
  } catch {
    record = undefined;
  }
  if (!isRecord(record)) {
    console.warn(`[mvrImport] the drawn record of "${owner}" is not a JSON object — not used`);
    return;
  }
  if (type === 'MVRTruss' && isTrussRecord(record.kalverin) && !hasModel(userData)) userData.kalverin = record.kalverin;
  if (type !== 'MVRSceneObject') return;
  if (isRulerRecord(record.kalverin)) userData.kalverin = record.kalverin;
  if (isPrimitiveRecord(record.geometry) && !hasModel(userData)) userData.geometry = record.geometry;
}
