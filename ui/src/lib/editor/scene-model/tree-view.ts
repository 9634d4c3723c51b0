import { Euler, Matrix4, Quaternion, Vector3, type Object3D } from 'three';
import type { RotationRecord, Triple } from '../show-document/format';

// The show's tree as the gizmo's true-parent view shows it.
export interface TreeView {
  getDisplayChildren(parent: Object3D): Object3D[];
  getTrueParent(object: Object3D): Object3D;
}

export interface TransformRecord {
  position: Triple;
  rotation: RotationRecord;
  scale: Triple;
}

// The object's transform relative to its true parent: an object held in the gizmo's
// group has its world matrix carried into that parent's frame.
export function transformToParent(object: Object3D, trueParent: Object3D): TransformRecord {
  if (object.parent === trueParent) {
    const { x, y, z, order } = object.rotation;
    return { position: object.position.toArray(), rotation: [x, y, z, order], scale: object.scale.toArray() };
  }
  const local = localMatrixInParent(object, trueParent);
  const position = new Vector3();
  const quaternion = new Quaternion();
  const scale = new Vector3();
  local.decompose(position, quaternion, scale);
  const { x, y, z, order } = new Euler().setFromQuaternion(quaternion, object.rotation.order);
  return { position: position.toArray(), rotation: [x, y, z, order], scale: scale.toArray() };
}

// The object's local matrix in its true parent's frame, brought up to date.
export function localMatrixInParent(object: Object3D, trueParent: Object3D): Matrix4 {
  object.updateMatrix();
  if (object.parent === trueParent) return object.matrix.clone();
  object.updateWorldMatrix(true, false);
  trueParent.updateWorldMatrix(true, false);
  return new Matrix4().copy(trueParent.matrixWorld).invert().multiply(object.matrixWorld);
}
