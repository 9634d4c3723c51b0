// A ruler's measures as its property card edits them, and the ruler rebuilt from them.
import { Vector3, type Object3D } from 'three';
import { disposeObject3D } from '$lib/editor/scene-model/dispose';
import { buildRuler } from './rulers';

export type RulerAxis = 'x' | 'y' | 'z';

export interface RulerSpec {
  distance: number;
  majorTickSpacing: number;
  minorTickSpacing: number;
  axis: string;
  origin: string;
}

export interface RulerOriginOption {
  value: string;
  label: string;
}

const ORIGIN_OPTIONS: Readonly<Record<string, RulerOriginOption[]>> = {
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

export function rulerOriginOptions(axis: string): RulerOriginOption[] {
  return ORIGIN_OPTIONS[axis === 'x' || axis === 'y' ? axis : 'z'];
}

const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

export function isValidRulerSpec(spec: RulerSpec): boolean {
  const { distance, majorTickSpacing: major, minorTickSpacing: minor } = spec;
  return finite(distance) && distance > 0 && finite(major) && major > 0 && finite(minor) && minor >= 0 && (minor === 0 || minor <= major);
}

function point(value: unknown): Vector3 {
  return Array.isArray(value) ? new Vector3(Number(value[0]) || 0, Number(value[1]) || 0, Number(value[2]) || 0) : new Vector3();
}

function dominantAxis(start: Vector3, end: Vector3): RulerAxis {
  const [dx, dy, dz] = [Math.abs(end.x - start.x), Math.abs(end.y - start.y), Math.abs(end.z - start.z)];
  if (dy >= dx && dy >= dz) return 'y';
  if (dz >= dx && dz >= dy) return 'z';
  return 'x';
}

export function rulerSpecFromRecord(record: Record<string, unknown> | null | undefined): RulerSpec {
  const source = record ?? {};
  const start = point(source.startPoint);
  const end = point(source.endPoint);
  const between = start.distanceTo(end);
  const distance = finite(source.length) && source.length > 0 ? source.length : between > 0 ? between : 5;
  const majorTickSpacing = finite(source.tickSpacing) && source.tickSpacing > 0 ? source.tickSpacing : 1;
  const minorTickSpacing = finite(source.minorTickSpacing) && source.minorTickSpacing >= 0 ? source.minorTickSpacing : 0;
  const axis = typeof source.axis === 'string' && source.axis ? source.axis : dominantAxis(start, end);
  const labelOffset = source.labelOffset;
  const origin =
    typeof source.origin === 'string' && source.origin
      ? source.origin
      : finite(labelOffset) && labelOffset !== 0
        ? 'center'
        : rulerOriginOptions(axis)[0].value;
  return { distance, majorTickSpacing, minorTickSpacing, axis, origin };
}

// The end points on the ruler's axis; the far end lies on the side away from the zero side.
function endPoints(spec: RulerSpec, length: number): { start: Vector3; end: Vector3; plane: string; labelOffset: number } {
  const index = spec.axis === 'x' ? 0 : spec.axis === 'y' ? 1 : 2;
  const plane = spec.axis === 'y' ? 'xy' : 'xz';
  const along = (value: number) => new Vector3().setComponent(index, value);
  if (spec.origin === 'center') return { start: along(-length / 2), end: along(length / 2), plane, labelOffset: -length / 2 };
  const positiveSide = spec.axis === 'x' ? 'left' : spec.axis === 'y' ? 'down' : 'front';
  return { start: along(0), end: along(spec.origin === positiveSide ? length : -length), plane, labelOffset: 0 };
}

const hasRulerAxis = (group: Object3D) => group.children.some((child) => child.name === 'RulerAxis');

export function rebuildRulerGeometry(ruler: Object3D, spec: RulerSpec): void {
  const length = Math.max(0.01, spec.distance);
  const { start, end, plane, labelOffset } = endPoints(spec, length);
  for (const group of ruler.children.filter(hasRulerAxis)) {
    ruler.remove(group);
    disposeObject3D(group);
  }
  ruler.add(buildRuler(start, end, plane, spec.majorTickSpacing, spec.minorTickSpacing, labelOffset));
  ruler.userData.kalverin = {
    ...(ruler.userData.kalverin ?? {}),
    isRuler: true,
    plane,
    startPoint: start.toArray(),
    endPoint: end.toArray(),
    length,
    tickSpacing: spec.majorTickSpacing,
    minorTickSpacing: spec.minorTickSpacing,
    axis: spec.axis,
    origin: spec.origin,
    labelOffset
  };
}
