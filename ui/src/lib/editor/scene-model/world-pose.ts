import { Matrix4, Quaternion, Vector3, type Object3D } from 'three';

const local = new Matrix4();
const ownScale = new Vector3();
const turn = new Quaternion();

// World matrices and their inverses, each node's brought up to date once: for a run of
// placements (a drag step) that leaves those nodes where they are.
export class WorldFrames {
  private readonly inverses = new Map<Object3D, Matrix4>();

  inverse(node: Object3D): Matrix4 {
    let inverse = this.inverses.get(node);
    if (!inverse) {
      node.updateWorldMatrix(true, false);
      this.inverses.set(node, (inverse = node.matrixWorld.clone().invert()));
    }
    return inverse;
  }

  world(node: Object3D): Matrix4 {
    this.inverse(node);
    return node.matrixWorld;
  }
}

// Moves and turns the object, under its current parent, to the world pose's place and
// orientation; its own scale stays. Its descendants' world matrices follow when next drawn
// or asked for.
export function setWorldPose(object: Object3D, world: Matrix4, frames = new WorldFrames()): void {
  if (object.parent) local.copy(frames.inverse(object.parent));
  else local.identity();
  setLocalPose(object, local.multiply(world));
}

// The same from the pose in the parent's space.
export function setLocalPose(object: Object3D, pose: Matrix4): void {
  pose.decompose(object.position, turn, ownScale);
  setLocalTurn(object, turn);
  object.updateWorldMatrix(false, false);
}

// An unchanged turn is left alone: writing one works out the object's angles again.
export function setLocalTurn(object: Object3D, quaternion: Quaternion): void {
  if (!object.quaternion.equals(quaternion)) object.quaternion.copy(quaternion);
}
