// MVR matrix texts: four brace groups (columns u, v, w and the translation t) in
// millimetres with Z up, turned into scene transforms in metres with Y up.
import { Euler, Matrix4, Quaternion, Vector3 } from 'three';

export type Triple = [number, number, number];

export type MatrixReading =
  | { kind: 'matrix'; matrix: Matrix4 }
  | { kind: 'unreadable' }
  | { kind: 'non-numeric' };

export interface SceneTransform {
  position: Triple;
  rotation: Triple;
  scale: Triple;
  // Column-major entries of the scene matrix; absent when the text gave none.
  matrix?: number[];
  // The text had an entry that is not a number, or gave no finite transform, and was
  // read as the identity.
  unusable: boolean;
}

const MM_TO_M = 0.001;
const IDENTITY_TOLERANCE = 0.000001;
const BRACE_GROUP = /\{([^}]*)\}/g;

// Rx(−90°) takes an MVR point (x, y, z) to the scene point (x, z, −y); Rx(+90°) undoes it.
export const MVR_TO_SCENE = new Matrix4().set(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1);
export const SCENE_TO_MVR = new Matrix4().set(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1);

// Entry `row` of column `column` when the group leaves it out.
const identityEntry = (column: number, row: number) => (column === row ? 1 : 0);

function readColumn(group: string, column: number): number[] {
  const entries = group.split(',');
  return [0, 1, 2].map((row) => {
    const entry = entries[row];
    if (entry === undefined) return identityEntry(column, row);
    return entry.trim() === '' ? 0 : Number(entry);
  });
}

export function readMvrMatrix(text: string): MatrixReading {
  const groups = [...text.matchAll(BRACE_GROUP)].map((match) => match[1]);
  if (groups.length < 4) return { kind: 'unreadable' };
  const [u, v, w, t] = groups.slice(0, 4).map(readColumn);
  if (![u, v, w, t].flat().every(Number.isFinite)) return { kind: 'non-numeric' };
  const matrix = new Matrix4().set(
    u[0], v[0], w[0], t[0],
    u[1], v[1], w[1], t[1],
    u[2], v[2], w[2], t[2],
    0, 0, 0, 1
  );
  return { kind: 'matrix', matrix };
}

const withoutNegativeZero = (value: number) => (value === 0 ? 0 : value);
const plainTriple = (values: Triple): Triple => values.map(withoutNegativeZero) as Triple;

const identityTransform = (unusable: boolean): SceneTransform => ({
  position: [0, 0, 0],
  rotation: [0, 0, 0],
  scale: [1, 1, 1],
  unusable
});

export function sceneTransform(text: string): SceneTransform {
  const reading = readMvrMatrix(text);
  if (reading.kind !== 'matrix') return identityTransform(reading.kind === 'non-numeric');
  const scene = MVR_TO_SCENE.clone().multiply(reading.matrix).multiply(SCENE_TO_MVR);
  const e = scene.elements;
  e[12] *= MM_TO_M;
  e[13] *= MM_TO_M;
  e[14] *= MM_TO_M;
  const position = new Vector3();
  const quaternion = new Quaternion();
  const scale = new Vector3();
  scene.decompose(position, quaternion, scale);
  const euler = new Euler().setFromQuaternion(quaternion, 'XYZ');
  const rotation: Triple = [euler.x, euler.y, euler.z];
  // A degenerate matrix (a zero column) decomposes into NaN.
  if (![...rotation, ...scale.toArray()].every(Number.isFinite)) return identityTransform(true);
  return {
    position: plainTriple(position.toArray()),
    rotation: plainTriple(rotation),
    scale: plainTriple(scale.toArray()),
    matrix: e.map(withoutNegativeZero),
    unusable: false
  };
}

const near = (values: Triple, wanted: number) => values.every((value) => Math.abs(value - wanted) <= IDENTITY_TOLERANCE);

export const isIdentityTransform = ({ position, rotation, scale }: SceneTransform): boolean =>
  near(position, 0) && near(rotation, 0) && near(scale, 1);

const columnText = (e: number[], offset: number) => `{${e[offset]},${e[offset + 1]},${e[offset + 2]}}`;

// G · C as MVR text; the child's text unchanged when either does not read as numbers.
export function composeMvrMatrices(groupText: string, childText: string): string {
  const group = readMvrMatrix(groupText);
  const child = readMvrMatrix(childText);
  if (group.kind !== 'matrix' || child.kind !== 'matrix') return childText;
  const e = group.matrix.clone().multiply(child.matrix).elements;
  return [0, 4, 8, 12].map((offset) => columnText(e, offset)).join('');
}
