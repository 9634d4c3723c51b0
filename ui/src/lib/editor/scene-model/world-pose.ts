import { Matrix4, Vector3, type Object3D } from 'three';

// Moves and turns the object, under its current parent, to the world pose's place and
// orientation; its own scale stays.
export function setWorldPose(object: Object3D, world: Matrix4): void {
  const parentWorld = new Matrix4();
  if (object.parent) {
    object.parent.updateWorldMatrix(true, false);
    parentWorld.copy(object.parent.matrixWorld);
  }
  const local = parentWorld.invert().multiply(world);
  local.decompose(object.position, object.quaternion, new Vector3());
  object.updateMatrixWorld(true);
}
