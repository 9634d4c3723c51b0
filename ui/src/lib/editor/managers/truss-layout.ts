import { Vector3, type Object3D } from 'three';
import { worldBox } from '../commands/world-box';
import type { Vector3Tuple } from '../scene-model';

// A chord's place in the truss's cross-section, truss-local.
export interface ChordOffset {
  y: number;
  z: number;
}

// Distributions use a truss of this length when it names none.
const FALLBACK_DISTRIBUTION_LENGTH = 3;
const SPAN_TOLERANCE = 0.000001;

function localX(truss: Object3D, world: Vector3): number {
  return truss.worldToLocal(world.clone()).x;
}

// The stored record's length, else the one an import left, else the fallback.
export function distributionLength(truss: Object3D): number {
  const record = truss.userData.kalverin as { length?: number } | undefined;
  return record?.length ?? (truss.userData.trussLength as number | undefined) ?? FALLBACK_DISTRIBUTION_LENGTH;
}

// Sorted by the truss-local x of their world positions; equal x keeps the given order.
export function orderAlongTruss<T extends Object3D>(objects: T[], truss: Object3D): T[] {
  truss.updateWorldMatrix(true, false);
  const keyed = objects.map((object) => {
    object.updateWorldMatrix(true, false);
    return { object, x: localX(truss, new Vector3().setFromMatrixPosition(object.matrixWorld)) };
  });
  return keyed.sort((a, b) => a.x - b.x).map(({ object }) => object);
}

// The object's length along the truss: its world box's corners in the truss frame.
export function extentAlongTruss(object: Object3D, truss: Object3D): number {
  const box = worldBox([object]);
  if (box.isEmpty()) return 0;
  truss.updateWorldMatrix(true, false);
  const xs: number[] = [];
  for (const x of [box.min.x, box.max.x])
    for (const y of [box.min.y, box.max.y])
      for (const z of [box.min.z, box.max.z]) xs.push(localX(truss, new Vector3(x, y, z)));
  return Math.max(...xs) - Math.min(...xs);
}

export function fitsInSpan(span: number, extents: number[]): boolean {
  return extents.reduce((sum, extent) => sum + extent, 0) <= span + SPAN_TOLERANCE;
}

// n equal gaps of L/(n + 1) between neighbours and at both ends.
export function fullLengthPositions(length: number, count: number, offset: ChordOffset): Vector3Tuple[] {
  const points: Vector3Tuple[] = [];
  for (let k = 0; k < count; k++) points.push([-length / 2 + (length / (count + 1)) * (k + 1), offset.y, offset.z]);
  return points;
}

// From the lower point to the higher, both ends included; a single point lies midway.
export function betweenPointsPositions(a: number, b: number, count: number, offset: ChordOffset): Vector3Tuple[] {
  const [low, high] = [Math.min(a, b), Math.max(a, b)];
  if (count === 1) return [[(low + high) / 2, offset.y, offset.z]];
  const points: Vector3Tuple[] = [];
  for (let k = 0; k < count; k++) points.push([low + ((high - low) * k) / (count - 1), offset.y, offset.z]);
  return points;
}
