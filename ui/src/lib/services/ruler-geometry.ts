// A ruler's drawing: a gold axis line, labelled major ticks and unlabelled minor ticks.
import {
  BufferGeometry,
  CanvasTexture,
  Group,
  Line,
  LineBasicMaterial,
  LineSegments,
  Sprite,
  SpriteMaterial,
  Vector3,
  type Object3D
} from 'three';
import { disposeObject3D } from '$lib/editor/scene-model';
import { pointOf, rulerRecordFromSpec, type RulerPlane, type RulerSpec } from './ruler-spec';

const RULER_COLOR = 0xffd700;
const EPSILON = 0.000001;
const MAJOR_HALF = 0.18;
const MINOR_HALF = 0.07;
const LABEL_GAP = 0.05;

const PLANE_NORMALS: Record<RulerPlane, Vector3> = {
  xz: new Vector3(0, 1, 0),
  xy: new Vector3(0, 0, 1),
  yz: new Vector3(1, 0, 0)
};

const positiveMod = (a: number, m: number) => ((a % m) + m) % m;

export interface MajorTick {
  distance: number;
  value: number;
}

// Ticks fall where the shown value is a multiple of the spacing.
export function majorTickPositions(length: number, spacing: number, offset: number): MajorTick[] {
  if (length <= 0 || spacing <= 0) return [];
  const ticks: MajorTick[] = [];
  for (let d = positiveMod(-offset, spacing); d <= length + EPSILON; d += spacing) {
    const at = Math.min(d, length);
    ticks.push({ distance: at, value: at + offset });
  }
  return ticks;
}

// Minor ticks that would fall within half a minor step of a major tick are left out.
export function minorTickPositions(length: number, minor: number, major: number, offset: number): number[] {
  if (length <= 0 || minor <= 0 || major <= 0) return [];
  const ticks: number[] = [];
  for (let d = positiveMod(-offset, minor); d <= length + EPSILON; d += minor) {
    const at = Math.min(d, length);
    const c = positiveMod(at + offset, major);
    if (c < minor / 2 || major - c < minor / 2) continue;
    ticks.push(at);
  }
  return ticks;
}

export function formatRulerTickLabel(value: number, spacing: number): string {
  const decimals = spacing < 0.1 ? 2 : spacing < 1 ? 1 : 0;
  // toFixed rounds an exact half of the stored value away from zero.
  return `${(Math.abs(value) < 1e-9 ? 0 : value).toFixed(decimals)}m`;
}

export function makeRulerLabelSprite(text: string): Sprite {
  const canvas = document.createElement('canvas');
  canvas.width = 96;
  canvas.height = 32;
  const context = canvas.getContext('2d');
  if (context) {
    context.fillStyle = 'rgba(0,0,0,0.5)';
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.fillStyle = '#ffd700';
    context.font = 'bold 18px monospace';
    context.textAlign = 'center';
    context.textBaseline = 'middle';
    context.fillText(text, canvas.width / 2, canvas.height / 2);
  }
  const material = new SpriteMaterial({ map: new CanvasTexture(canvas), depthTest: false });
  const sprite = new Sprite(material);
  sprite.scale.set(0.5, 0.17, 1);
  sprite.name = 'RulerTickLabel';
  return sprite;
}

// The direction ticks point in: across the ruler, within its plane.
function tickDirection(u: Vector3, plane: RulerPlane): Vector3 {
  const h = new Vector3().crossVectors(u, PLANE_NORMALS[plane] ?? PLANE_NORMALS.xz);
  if (h.lengthSq() < EPSILON) h.crossVectors(new Vector3(1, 0, 0), u);
  if (h.lengthSq() < EPSILON) h.set(0, 0, 1);
  return h.normalize();
}

function segment(points: Vector3[], at: Vector3, h: Vector3, half: number): void {
  points.push(at.clone().addScaledVector(h, -half), at.clone().addScaledVector(h, half));
}

export function buildRuler(
  start: Vector3,
  end: Vector3,
  plane: RulerPlane | string = 'xz',
  tickSpacing = 1,
  minorTickSpacing: number | null = 0,
  labelOffset = 0
): Group {
  const group = new Group();
  const direction = new Vector3().subVectors(end, start);
  const length = direction.length();
  if (length < 0.0001) return group;
  const u = direction.normalize();
  const h = tickDirection(u, plane as RulerPlane);
  const axis = new Line(new BufferGeometry().setFromPoints([start, end]), new LineBasicMaterial({ color: RULER_COLOR }));
  axis.name = 'RulerAxis';
  group.add(axis);

  const major = Math.max(0.01, tickSpacing);
  const minor = Math.max(0.01, minorTickSpacing ?? 0);
  const along = (d: number) => start.clone().addScaledVector(u, d);
  const points: Vector3[] = [];
  if ((minorTickSpacing ?? 0) > 0) {
    for (const d of minorTickPositions(length, minor, major, labelOffset)) segment(points, along(d), h, MINOR_HALF);
  }
  for (const { distance, value } of majorTickPositions(length, major, labelOffset)) {
    const at = along(distance);
    segment(points, at, h, MAJOR_HALF);
    const label = makeRulerLabelSprite(formatRulerTickLabel(value, major));
    label.position.copy(at).addScaledVector(h, MAJOR_HALF + LABEL_GAP);
    group.add(label);
  }
  const ticks = new LineSegments(new BufferGeometry().setFromPoints(points), new LineBasicMaterial({ color: RULER_COLOR }));
  ticks.name = 'RulerTicks';
  group.add(ticks);
  return group;
}

export function isRulerGeometryGroup(object: Object3D): boolean {
  return object.type === 'Group' && object.children.some((child) => child.name === 'RulerAxis');
}

// Replaces the ruler's drawing and record by those of the spec; the caller marks the show.
export function rebuildRulerGeometry(ruler: Object3D, spec: RulerSpec, build: typeof buildRuler = buildRuler): void {
  const record = rulerRecordFromSpec(spec, ruler.userData.kalverin ?? {});
  for (const child of ruler.children.filter(isRulerGeometryGroup)) {
    ruler.remove(child);
    disposeObject3D(child);
  }
  ruler.add(rulerGroupOf(record, build));
  ruler.userData.kalverin = record;
}

export interface StoredRuler {
  startPoint?: unknown;
  endPoint?: unknown;
  plane?: unknown;
  tickSpacing?: unknown;
  minorTickSpacing?: unknown;
  labelOffset?: unknown;
}

const numberOr = (value: unknown, fallback: number) => (typeof value === 'number' ? value : fallback);

// The drawing of a stored record, each missing field at its default.
export function rulerGroupOf(record: StoredRuler, build: typeof buildRuler = buildRuler): Group {
  return build(
    pointOf(record.startPoint),
    pointOf(record.endPoint),
    typeof record.plane === 'string' ? record.plane : 'xz',
    numberOr(record.tickSpacing, 1),
    numberOr(record.minorTickSpacing, 0),
    numberOr(record.labelOffset, 0)
  );
}
