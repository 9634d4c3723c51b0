import { Box3, Group, Matrix4, Vector3, type Mesh, type Object3D } from 'three';
import type { MVRTruss } from '../scene-model';

export type LongAxis = 'x' | 'y' | 'z';

export interface FrameCorrection {
  longAxis: LongAxis;
  span: number;
  correction: Matrix4;
}

const neutralCorrection = (): FrameCorrection => ({ longAxis: 'x', span: 0, correction: new Matrix4() });

function isMeasuredMesh(node: Object3D): node is Mesh {
  return (node as Mesh).isMesh === true && !node.userData.isPlaceholder;
}

// The loaded model's box in the root's own frame; placeholders are left out.
export function measureModelBox(root: Object3D): Box3 {
  root.updateWorldMatrix(true, true);
  const toRoot = root.matrixWorld.clone().invert();
  const box = new Box3();
  root.traverse((node) => {
    if (!isMeasuredMesh(node)) return;
    if (!node.geometry.boundingBox) node.geometry.computeBoundingBox();
    const meshBox = node.geometry.boundingBox!.clone();
    box.union(meshBox.applyMatrix4(toRoot.clone().multiply(node.matrixWorld)));
  });
  return box;
}

function longestAxis(size: Vector3): LongAxis {
  let axis: LongAxis = 'x';
  if (size.y > size.x) axis = 'y';
  if (size.z > size[axis]) axis = 'z';
  return axis;
}

function axisRotation(axis: LongAxis): Matrix4 {
  if (axis === 'y') return new Matrix4().makeRotationZ(-Math.PI / 2);
  if (axis === 'z') return new Matrix4().makeRotationY(Math.PI / 2);
  return new Matrix4();
}

// The matrix that centres the box on the origin and lays its longest side along X.
export function computeFrameCorrection(box: Box3): FrameCorrection {
  if (box.isEmpty()) return neutralCorrection();
  const size = box.getSize(new Vector3());
  if (![size.x, size.y, size.z].every(Number.isFinite)) return neutralCorrection();
  const longAxis = longestAxis(size);
  const span = size[longAxis];
  if (!(span > 0)) return neutralCorrection();
  const centre = box.getCenter(new Vector3());
  const correction = axisRotation(longAxis).multiply(new Matrix4().makeTranslation(-centre.x, -centre.y, -centre.z));
  return { longAxis, span, correction };
}

// The group that holds a truss's model; its matrix is set directly, never recomposed.
export function createTrussGeometryRoot(frameCorrection?: number[]): Group {
  const root = new Group();
  root.name = 'truss geometry';
  root.userData.isTrussGeometryRoot = true;
  root.matrixAutoUpdate = false;
  if (frameCorrection) root.matrix.fromArray(frameCorrection);
  return root;
}

// A stored correction is 16 finite numbers whose matrix can be inverted.
export function validateFrameCorrection(value: unknown): number[] | undefined {
  if (!Array.isArray(value) || value.length !== 16) return undefined;
  if (!value.every((n) => typeof n === 'number' && Number.isFinite(n))) return undefined;
  return new Matrix4().fromArray(value).determinant() !== 0 ? [...value] : undefined;
}

export function transformInPlace(node: Object3D, change: (matrix: Matrix4) => void): void {
  if (node.matrixAutoUpdate) node.updateMatrix();
  change(node.matrix);
  if (node.matrixAutoUpdate) node.matrix.decompose(node.position, node.quaternion, node.scale);
  node.matrixWorldNeedsUpdate = true;
}

export function commitFrameCorrection(truss: MVRTruss, root: Object3D, fc: FrameCorrection): void {
  root.matrix.copy(fc.correction);
  root.matrixWorldNeedsUpdate = true;
  truss.frameCorrection = fc.correction.toArray();
  truss.length = fc.span;
  truss.rebuildMesh();
}

// Moves the truss frame onto the model; the model and the truss's other children stay put in the world.
export function applyFreshFrameCorrection(truss: MVRTruss, root: Object3D): void {
  const fc = computeFrameCorrection(measureModelBox(root));
  if (fc.span <= 0) return;
  const step = fc.correction.clone().multiply(root.matrix.clone().invert());
  const stepInverse = step.clone().invert();
  transformInPlace(truss, (matrix) => matrix.multiply(stepInverse));
  for (const child of truss.children) {
    if (child !== root) transformInPlace(child, (matrix) => matrix.premultiply(step));
  }
  commitFrameCorrection(truss, root, fc);
}

// Keeps the truss where it is and turns the model into its frame.
export function reapplyFrameCorrection(truss: MVRTruss, root: Object3D): void {
  const fc = computeFrameCorrection(measureModelBox(root));
  if (fc.span > 0) commitFrameCorrection(truss, root, fc);
}
