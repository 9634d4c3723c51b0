import { Box3, Vector3, type Intersection, type Mesh, type Object3D } from 'three';
import { lineage, rawParent } from '../scene-model';
import type { ChordOffset } from '../managers/truss-layout';

export interface ChordHit {
  truss: Object3D;
  chord: Mesh;
  chordOffset: ChordOffset;
}

export interface ChordStart extends ChordHit {
  xStart: number;
}

export type DistributePick = { kind: 'distribute'; truss: Object3D; chordOffset: ChordOffset } | { kind: 'cancel' };

export type HitClass = 'hidden' | 'locked' | 'pickable';

export interface ClassifiedHits {
  hits: Intersection[];
  lockedBlocker: Intersection | null;
}

export const NO_CHORD_MESSAGE = 'No truss chord under the cursor — distribute cancelled';
export const NO_RAILS_MESSAGE = 'This truss has no rig rails — its imported geometry has no chords to distribute along';
export const LOCKED_TRUSS_MESSAGE = 'That truss is in a locked layer — unlock it to distribute';

interface TrussData {
  trussSource?: string;
  rigable?: boolean;
  length?: number;
}

function trussData(truss: Object3D): TrussData {
  return (truss.userData.kalverin as TrussData | undefined) ?? {};
}

function trussOf(object: Object3D): Object3D | null {
  for (const node of lineage(object, rawParent)) if (node.type === 'MVRTruss') return node;
  return null;
}

function partOf(object: Object3D): unknown {
  return object.userData.trussPart;
}

export function isRigableTruss(truss: Object3D): boolean {
  const record = trussData(truss);
  if (record.trussSource === 'mvr-geometry' && record.rigable === false) return false;
  const own = (truss as Object3D & { length?: number }).length;
  const length = record.length ?? (truss.userData.trussLength as number | undefined) ?? own ?? 0;
  return length > 0;
}

// The centre of the chord's geometry, in the truss's cross-section.
export function chordOffsetOf(chord: Mesh, truss: Object3D): ChordOffset {
  if (!chord.geometry) return { y: 0, z: 0 };
  chord.geometry.computeBoundingBox();
  const centre = (chord.geometry.boundingBox ?? new Box3()).getCenter(new Vector3());
  chord.updateWorldMatrix(true, false);
  truss.updateWorldMatrix(true, false);
  const local = truss.worldToLocal(chord.localToWorld(centre));
  return { y: local.y, z: local.z };
}

// The chord whose centre lies nearest the point in the truss's cross-section; first on ties.
export function nearestChord(truss: Object3D, worldPoint: Vector3): ChordHit | null {
  truss.updateWorldMatrix(true, false);
  const point = truss.worldToLocal(worldPoint.clone());
  let best: ChordHit | null = null;
  let bestDistance = Infinity;
  truss.traverse((node) => {
    if (partOf(node) !== 'chord' || !(node as Mesh).isMesh) return;
    const chord = node as Mesh;
    const chordOffset = chordOffsetOf(chord, truss);
    const distance = (chordOffset.y - point.y) ** 2 + (chordOffset.z - point.z) ** 2;
    if (distance < bestDistance) [best, bestDistance] = [{ truss, chord, chordOffset }, distance];
  });
  return best;
}

export function chordHit(intersection: Intersection): ChordHit | null {
  const part = partOf(intersection.object);
  if (part !== 'chord' && part !== 'panel') return null;
  const truss = trussOf(intersection.object);
  if (!truss || !isRigableTruss(truss)) return null;
  return nearestChord(truss, intersection.point);
}

function firstChordHit(intersections: Intersection[]): { hit: ChordHit; point: Vector3 } | null {
  for (const intersection of intersections) {
    const hit = chordHit(intersection);
    if (hit) return { hit, point: intersection.point };
  }
  return null;
}

export function resolveDistributePick(intersections: Intersection[]): DistributePick {
  const found = firstChordHit(intersections);
  if (!found) return { kind: 'cancel' };
  return { kind: 'distribute', truss: found.hit.truss, chordOffset: found.hit.chordOffset };
}

export function pickChordStart(intersections: Intersection[]): ChordStart | null {
  const found = firstChordHit(intersections);
  if (!found) return null;
  return { ...found.hit, xStart: found.hit.truss.worldToLocal(found.point.clone()).x };
}

// Any part of the given truss will do.
export function pointAlongTruss(intersections: Intersection[], truss: Object3D): number | null {
  const hit = intersections.find((intersection) => trussOf(intersection.object) === truss);
  if (!hit) return null;
  truss.updateWorldMatrix(true, false);
  return truss.worldToLocal(hit.point.clone()).x;
}

export function chordUnderPointer(intersections: Intersection[]): Mesh | null {
  return firstChordHit(intersections)?.hit.chord ?? null;
}

// Nearest first: hidden hits are skipped and the first locked one ends the walk.
export function classifyPickHits(intersections: Intersection[], classify: (object: Object3D) => HitClass): ClassifiedHits {
  const seen = new Map<Object3D, HitClass>();
  const hits: Intersection[] = [];
  for (const intersection of intersections) {
    let kind = seen.get(intersection.object);
    if (!kind) seen.set(intersection.object, (kind = classify(intersection.object)));
    if (kind === 'locked') return { hits, lockedBlocker: intersection };
    if (kind === 'pickable') hits.push(intersection);
  }
  return { hits, lockedBlocker: null };
}

export function distributePickFailureMessage(intersections: Intersection[]): string {
  for (const intersection of intersections) {
    const truss = trussOf(intersection.object);
    if (!truss) continue;
    return !isRigableTruss(truss) && trussData(truss).trussSource === 'mvr-geometry' ? NO_RAILS_MESSAGE : NO_CHORD_MESSAGE;
  }
  return NO_CHORD_MESSAGE;
}
