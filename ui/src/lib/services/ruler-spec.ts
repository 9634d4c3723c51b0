// What a ruler measures: the form's values, the record kept on the ruler and the
// end points that follow from them. Lengths in metres, Y up.
import { Vector3 } from 'three';

export type RulerAxis = 'x' | 'y' | 'z';
export type RulerPlane = 'xz' | 'xy' | 'yz';
export type Triple = [number, number, number];

export interface RulerSpec {
  distance: number;
  majorTickSpacing: number;
  // 0 or null: no minor ticks.
  minorTickSpacing: number | null;
  axis: RulerAxis;
  origin: string;
}

export interface RulerRecord {
  isRuler: true;
  plane: RulerPlane;
  startPoint: Triple;
  endPoint: Triple;
  length: number;
  tickSpacing: number;
  minorTickSpacing?: number | null;
  axis?: RulerAxis;
  origin?: string;
  labelOffset?: number;
}

export interface RulerOriginOption {
  value: string;
  label: string;
}

export const MIN_RULER_LENGTH = 0.01;

const ORIGIN_OPTIONS: Record<RulerAxis, RulerOriginOption[]> = {
  x: [
    { value: 'left', label: 'Left' },
    { value: 'center', label: 'Center' },
    { value: 'right', label: 'Right' }
  ],
  y: [
    { value: 'down', label: 'Down' },
    { value: 'center', label: 'Center' },
    { value: 'up', label: 'Up' }
  ],
  z: [
    { value: 'front', label: 'Front' },
    { value: 'center', label: 'Center' },
    { value: 'back', label: 'Back' }
  ]
};

// The zero-side choices of an axis; the first is the default.
export function rulerOriginOptions(axis: string): RulerOriginOption[] {
  return ORIGIN_OPTIONS[axis === 'x' || axis === 'y' ? axis : 'z'];
}

const isFiniteNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

export function isValidRulerSpec(spec: RulerSpec): boolean {
  const minor = spec.minorTickSpacing;
  return (
    isFiniteNumber(spec.distance) &&
    spec.distance > 0 &&
    isFiniteNumber(spec.majorTickSpacing) &&
    spec.majorTickSpacing > 0 &&
    isFiniteNumber(minor) &&
    minor >= 0 &&
    (minor === 0 || minor <= spec.majorTickSpacing)
  );
}

export function rulerLength(spec: RulerSpec): number {
  return Math.max(MIN_RULER_LENGTH, spec.distance);
}

// The axis, its plane and the end point's side for the non-centred origins.
const AXIS_LAYOUT: Record<RulerAxis, { index: 0 | 1 | 2; plane: RulerPlane; positiveOrigin: string }> = {
  x: { index: 0, plane: 'xz', positiveOrigin: 'left' },
  y: { index: 1, plane: 'xy', positiveOrigin: 'down' },
  z: { index: 2, plane: 'xz', positiveOrigin: 'front' }
};

export interface RulerEndpoints {
  startVec: Vector3;
  endVec: Vector3;
  plane: RulerPlane;
  labelOffset: number;
}

// The scale's zero lies at the ruler's origin: at the start, or in the middle when centred.
export function rulerEndpointsFromSpec(spec: RulerSpec, length: number): RulerEndpoints {
  const layout = AXIS_LAYOUT[spec.axis] ?? AXIS_LAYOUT.z;
  const start: Triple = [0, 0, 0];
  const end: Triple = [0, 0, 0];
  let labelOffset = 0;
  if (spec.origin === 'center') {
    start[layout.index] = -length / 2;
    end[layout.index] = length / 2;
    labelOffset = -length / 2;
  } else {
    end[layout.index] = spec.origin === layout.positiveOrigin ? length : -length;
  }
  return { startVec: new Vector3(...start), endVec: new Vector3(...end), plane: layout.plane, labelOffset };
}

// Ties go to y, then z.
export function dominantRulerAxis(start: Vector3, end: Vector3): RulerAxis {
  const dx = Math.abs(end.x - start.x);
  const dy = Math.abs(end.y - start.y);
  const dz = Math.abs(end.z - start.z);
  if (dy >= dx && dy >= dz) return 'y';
  if (dz >= dx && dz >= dy) return 'z';
  return 'x';
}

export function pointOf(value: unknown): Vector3 {
  const list = Array.isArray(value) ? value : [];
  return new Vector3(...[0, 1, 2].map((i) => (isFiniteNumber(list[i]) ? list[i] : 0)));
}

const isAxis = (value: unknown): value is RulerAxis => value === 'x' || value === 'y' || value === 'z';

// The form values of a stored ruler; every missing field takes its default.
export function rulerSpecFromRecord(record?: Partial<RulerRecord> | null): RulerSpec {
  const start = pointOf(record?.startPoint);
  const end = pointOf(record?.endPoint);
  const between = start.distanceTo(end);
  const length = record?.length;
  const distance = isFiniteNumber(length) && length > 0 ? length : between > 0 ? between : 5;
  const tick = record?.tickSpacing;
  const minor = record?.minorTickSpacing;
  const axis = isAxis(record?.axis) ? record.axis : dominantRulerAxis(start, end);
  const labelOffset = record?.labelOffset ?? 0;
  const origin =
    typeof record?.origin === 'string' ? record.origin : labelOffset !== 0 ? 'center' : rulerOriginOptions(axis)[0].value;
  return {
    distance,
    majorTickSpacing: isFiniteNumber(tick) && tick > 0 ? tick : 1,
    minorTickSpacing: isFiniteNumber(minor) && minor >= 0 ? minor : 0,
    axis,
    origin
  };
}

export function isRulerRecord(value: unknown): value is RulerRecord {
  return typeof value === 'object' && value !== null && (value as { isRuler?: unknown }).isRuler === true;
}

// The full record of a ruler built from a spec.
export function rulerRecordFromSpec(spec: RulerSpec, earlier: object = {}): RulerRecord {
  const length = rulerLength(spec);
  const { startVec, endVec, plane, labelOffset } = rulerEndpointsFromSpec(spec, length);
  return {
    ...earlier,
    isRuler: true,
    plane,
    startPoint: startVec.toArray(),
    endPoint: endVec.toArray(),
    length,
    tickSpacing: spec.majorTickSpacing,
    minorTickSpacing: spec.minorTickSpacing,
    axis: spec.axis,
    origin: spec.origin,
    labelOffset
  };
}
