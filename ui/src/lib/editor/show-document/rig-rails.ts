import { Matrix4, Vector3, type Mesh, type Object3D } from 'three';
import type { Chord, ChordSpan, RigRails } from '../scene-model';

export const RAIL_MIN_POINTS = 4;
export const RAIL_MIN_SLENDERNESS = 2;
export const RAIL_CELLS_ACROSS = 5;
export const RAIL_MIN_COVER = 0.6;
export const RAIL_MIN_RADIUS = 0.01;

const emptyRails = (span: ChordSpan): RigRails => ({ chords: [], radius: 0, span, rigable: false });

interface Cell {
  iy: number;
  iz: number;
  count: number;
  sumY: number;
  sumZ: number;
  minX: number;
  maxX: number;
  cluster: number;
}

// Every model vertex in the truss frame, as one flat list x, y, z, x, y, z, ...
export function collectTrussVertices(root: Object3D, truss: Object3D): number[] {
  truss.updateWorldMatrix(true, true);
  const toTruss = truss.matrixWorld.clone().invert();
  const points: number[] = [];
  const vertex = new Vector3();
  root.traverse((node) => {
    const mesh = node as Mesh;
    if (!mesh.isMesh || node.userData.isPlaceholder || node.userData.trussPart) return;
    const position = mesh.geometry.getAttribute('position');
    if (!position) return;
    const toFrame = new Matrix4().multiplyMatrices(toTruss, mesh.matrixWorld);
    for (let i = 0; i < position.count; i++) {
      vertex.fromBufferAttribute(position, i).applyMatrix4(toFrame);
      points.push(vertex.x, vertex.y, vertex.z);
    }
  });
  return points;
}

function isFinitePoint(points: number[], i: number): boolean {
  return Number.isFinite(points[i]) && Number.isFinite(points[i + 1]) && Number.isFinite(points[i + 2]);
}

function bounds(points: number[]) {
  const min = [Infinity, Infinity, Infinity];
  const max = [-Infinity, -Infinity, -Infinity];
  for (let i = 0; i < points.length; i += 3) {
    if (!isFinitePoint(points, i)) continue;
    for (let k = 0; k < 3; k++) {
      min[k] = Math.min(min[k], points[i + k]);
      max[k] = Math.max(max[k], points[i + k]);
    }
  }
  return { min, max };
}

const cellIndex = (value: number, size: number) => Math.floor(value / size + 0.5);
const cellKey = (iy: number, iz: number) => `${iy},${iz}`;

function fillCells(points: number[], size: number): Map<string, Cell> {
  const cells = new Map<string, Cell>();
  for (let i = 0; i < points.length; i += 3) {
    if (!isFinitePoint(points, i)) continue;
    const [x, y, z] = [points[i], points[i + 1], points[i + 2]];
    const iy = cellIndex(y, size);
    const iz = cellIndex(z, size);
    const key = cellKey(iy, iz);
    let cell = cells.get(key);
    if (!cell) {
      cell = { iy, iz, count: 0, sumY: 0, sumZ: 0, minX: x, maxX: x, cluster: -1 };
      cells.set(key, cell);
    }
    cell.count += 1;
    cell.sumY += y;
    cell.sumZ += z;
    cell.minX = Math.min(cell.minX, x);
    cell.maxX = Math.max(cell.maxX, x);
  }
  return cells;
}

// Groups candidate cells joined through their eight neighbours, in candidate order.
function clusterCells(candidates: Cell[]): Cell[][] {
  const byKey = new Map(candidates.map((cell) => [cellKey(cell.iy, cell.iz), cell]));
  const clusters: Cell[][] = [];
  for (const seed of candidates) {
    if (seed.cluster >= 0) continue;
    const cluster: Cell[] = [];
    seed.cluster = clusters.length;
    const pending = [seed];
    while (pending.length > 0) {
      const cell = pending.pop()!;
      cluster.push(cell);
      for (let dy = -1; dy <= 1; dy++) {
        for (let dz = -1; dz <= 1; dz++) {
          const next = byKey.get(cellKey(cell.iy + dy, cell.iz + dz));
          if (next && next.cluster < 0) {
            next.cluster = clusters.length;
            pending.push(next);
          }
        }
      }
    }
    clusters.push(cluster);
  }
  return clusters;
}

function clusterCentre(cluster: Cell[]): Chord {
  const count = cluster.reduce((sum, cell) => sum + cell.count, 0);
  return {
    y: cluster.reduce((sum, cell) => sum + cell.sumY, 0) / count,
    z: cluster.reduce((sum, cell) => sum + cell.sumZ, 0) / count
  };
}

function railRadius(points: number[], cells: Map<string, Cell>, size: number, centres: Chord[]): number {
  let radius = RAIL_MIN_RADIUS;
  for (let i = 0; i < points.length; i += 3) {
    if (!isFinitePoint(points, i)) continue;
    const cell = cells.get(cellKey(cellIndex(points[i + 1], size), cellIndex(points[i + 2], size)));
    if (!cell || cell.cluster < 0) continue;
    const centre = centres[cell.cluster];
    radius = Math.max(radius, Math.hypot(points[i + 1] - centre.y, points[i + 2] - centre.z));
  }
  return radius;
}

// Finds the chord tubes of a lattice: cells of the cross-section crossed along most of the length.
export function detectRailsFromPoints(points: number[]): RigRails {
  if (points.length / 3 < RAIL_MIN_POINTS) return emptyRails([0, 0]);
  const { min, max } = bounds(points);
  const length = max[0] - min[0];
  const across = Math.max(max[1] - min[1], max[2] - min[2]);
  const xSpan: ChordSpan = [min[0], max[0]];
  if (!(length > 0 && across > 0 && length / across >= RAIL_MIN_SLENDERNESS)) return emptyRails(xSpan);
  const size = across / RAIL_CELLS_ACROSS;
  const cells = fillCells(points, size);
  const candidates = [...cells.values()].filter(
    (cell) => cell.count >= RAIL_MIN_POINTS && cell.maxX - cell.minX >= RAIL_MIN_COVER * length
  );
  if (candidates.length === 0) return emptyRails(xSpan);
  const clusters = clusterCells(candidates);
  const chords = clusters.map(clusterCentre);
  const span: ChordSpan = [
    Math.min(...clusters.flat().map((cell) => cell.minX)),
    Math.max(...clusters.flat().map((cell) => cell.maxX))
  ];
  return { chords, radius: railRadius(points, cells, size, chords), span, rigable: true };
}

export function detectRigRails(root: Object3D, truss: Object3D): RigRails {
  return detectRailsFromPoints(collectTrussVertices(root, truss));
}
