// The checks and the transform copy shared by every property card.
import { Euler, MathUtils, Vector3, type Object3D } from 'three';
import { roundTo } from '../columns/numbers';
import { setPlace } from '../scene-model';
import { sameValue } from './common-values';

export const MAX_NAME_LENGTH = 120;
export const MAX_POSITION = 100000;

export type NameRejection = 'empty' | 'markup' | 'control' | 'too-long';

const NAME_MESSAGES: Readonly<Record<NameRejection, string>> = {
  empty: 'Name is required.',
  markup: 'Angle brackets < and > are not allowed — they break the MVR file on export.',
  control: 'Remove the invisible control characters (pasted from another application).',
  'too-long': 'Keep it under 120 characters so it stays readable on the plot.'
};

export const TRANSFORM_NOTE =
  'Position must stay within the venue, and every scale factor must be greater than zero.';

export function nameRejectionMessage(rejection: NameRejection): string {
  return NAME_MESSAGES[rejection];
}

// eslint-disable-next-line no-control-regex
const CONTROL_CHARACTER = /[\u0000-\u001f\u007f]/;

export function validateObjectName(text: string | null | undefined, { required }: { required: boolean }): NameRejection | null {
  const value = text ?? '';
  if (required && value.trim() === '') return 'empty';
  if (value.includes('<') || value.includes('>')) return 'markup';
  if (CONTROL_CHARACTER.test(value)) return 'control';
  if (value.length > MAX_NAME_LENGTH) return 'too-long';
  return null;
}

export type TransformField = 'px' | 'py' | 'pz' | 'rx' | 'ry' | 'rz' | 'sx' | 'sy' | 'sz';

// An emptied number field leaves its value unset.
export type TransformValues = Record<TransformField, number | null | undefined>;

export const TRANSFORM_FIELDS: readonly TransformField[] = ['px', 'py', 'pz', 'rx', 'ry', 'rz', 'sx', 'sy', 'sz'];

export function emptyTransformValues(): TransformValues {
  return { px: 0, py: 0, pz: 0, rx: 0, ry: 0, rz: 0, sx: 1, sy: 1, sz: 1 };
}

export function readTransformValues(object: Object3D | null | undefined): TransformValues {
  if (!object) return emptyTransformValues();
  const { position: p, rotation: r, scale: s } = object;
  const degrees = (angle: number) => roundTo(MathUtils.radToDeg(angle), 1);
  return {
    px: roundTo(p.x, 2),
    py: roundTo(p.y, 2),
    pz: roundTo(p.z, 2),
    rx: degrees(r.x),
    ry: degrees(r.y),
    rz: degrees(r.z),
    sx: s.x,
    sy: s.y,
    sz: s.z
  };
}

const isUnset = (value: unknown): value is null | undefined => value === null || value === undefined;

export function isBadTransformValue(field: TransformField, value: number | null | undefined): boolean {
  if (isUnset(value)) return false;
  if (typeof value !== 'number' || !Number.isFinite(value)) return true;
  if (field.startsWith('s')) return value <= 0;
  if (field.startsWith('p')) return Math.abs(value) > MAX_POSITION;
  return false;
}

// Writes the fields changed since the card opened (`opened`, as read then): a typed position
// rounded to centimetres, a typed rotation to tenths of a degree. Untouched and emptied fields
// keep the object's exact values. The scene's one way of placing objects keeps what hangs on a
// truss on it, or lets it go.
export function applyTransformValues(object: Object3D, values: TransformValues, opened: TransformValues): void {
  const { position: p, rotation: r, scale: s } = object;
  const edit = (field: TransformField, present: number, write: (typed: number) => number): number => {
    const value = values[field];
    if (sameValue(value, opened[field]) || typeof value !== 'number' || !Number.isFinite(value)) return present;
    return write(value);
  };
  const centimetres = (metres: number) => roundTo(metres, 2);
  const radians = (degrees: number) => MathUtils.degToRad(roundTo(degrees, 1));
  const asTyped = (factor: number) => factor;
  setPlace(object, {
    position: new Vector3(edit('px', p.x, centimetres), edit('py', p.y, centimetres), edit('pz', p.z, centimetres)),
    rotation: new Euler(edit('rx', r.x, radians), edit('ry', r.y, radians), edit('rz', r.z, radians), r.order),
    scale: new Vector3(edit('sx', s.x, asTyped), edit('sy', s.y, asTyped), edit('sz', s.z, asTyped))
  });
}

export interface PropertyFormInput {
  name: string | null | undefined;
  // Undefined when the card shows no Function field.
  objectFunction: string | null | undefined;
  transform: TransformValues;
}

export interface PropertyFormCheck {
  badFields: TransformField[];
  nameRejection: NameRejection | null;
  functionRejection: NameRejection | null;
  canSave: boolean;
}

export function validatePropertyForm({ name, objectFunction, transform }: PropertyFormInput): PropertyFormCheck {
  const badFields = TRANSFORM_FIELDS.filter((field) => isBadTransformValue(field, transform[field]));
  const nameRejection = validateObjectName(name, { required: true });
  const functionRejection = objectFunction === undefined ? null : validateObjectName(objectFunction, { required: false });
  return { badFields, nameRejection, functionRejection, canSave: badFields.length === 0 && !nameRejection && !functionRejection };
}
