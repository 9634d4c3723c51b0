import { Euler, Matrix4, Quaternion, Vector3, type Object3D } from 'three';
import { rootOf } from './hierarchy';
import type { RiggingRecord } from './records';

// Whoever keeps a scene's objects on their trusses: told of every place an edit sets in it.
export interface PlaceKeeper {
  // The object's place was set (and its turn, when turned): an object hanging on a truss, itself
  // or inside it, slides along the truss or lets go of it; a truss carries what hangs on it.
  placeSet(object: Object3D, turned: boolean): void;
  // Hangs the object on the record's truss again, at the record's place.
  rehang(object: Object3D, record: RiggingRecord): void;
}

type Rigged = Object3D & { rigging?: RiggingRecord };

const keepers = new WeakMap<Object3D, PlaceKeeper>();

// The keeper of the scene under `root`, until the returned function is called.
export function keepPlacesIn(root: Object3D, keeper: PlaceKeeper): () => void {
  keepers.set(root, keeper);
  return () => {
    if (keepers.get(root) === keeper) keepers.delete(root);
  };
}

const keeperOf = (object: Object3D): PlaceKeeper | undefined => keepers.get(rootOf(object));

export interface Pose {
  position?: Vector3;
  rotation?: Euler;
  scale?: Vector3;
}

// The one way an edit (a cell, a card, a command and its undo) sets where an object stands,
// under its parent; what is left out stays. Nothing changed, nothing happens.
export function setPlace(object: Object3D, { position, rotation, scale }: Pose): void {
  const moved = position !== undefined && !position.equals(object.position);
  const turned = rotation !== undefined && !rotation.equals(object.rotation);
  const scaled = scale !== undefined && !scale.equals(object.scale);
  if (!moved && !turned && !scaled) return;
  if (moved) object.position.copy(position);
  if (turned) object.rotation.copy(rotation);
  if (scaled) object.scale.copy(scale);
  object.updateWorldMatrix(true, true);
  keeperOf(object)?.placeSet(object, turned);
}

// The same for a world point of the object's origin, or a world pose (the object's own scale
// stays), under whichever parent the object has.
export function setWorldPlace(object: Object3D, world: Vector3 | Matrix4): void {
  const toParent = new Matrix4();
  if (object.parent) {
    object.parent.updateWorldMatrix(true, false);
    toParent.copy(object.parent.matrixWorld).invert();
  }
  if (world instanceof Vector3) {
    setPlace(object, { position: world.clone().applyMatrix4(toParent) });
    return;
  }
  const [position, turn] = [new Vector3(), new Quaternion()];
  toParent.multiply(world).decompose(position, turn, new Vector3());
  setPlace(object, { position, rotation: new Euler().setFromQuaternion(turn, object.rotation.order) });
}

// What the object hangs on as an edit begins, for the edit's undo.
export function heldRigging(object: Object3D): RiggingRecord | undefined {
  const { rigging } = object as Rigged;
  return rigging ? structuredClone(rigging) : undefined;
}

// An undo: `putBack` sets the object's place again as any edit does; the object then hangs on
// the truss it hung on, at its place there (a truss no longer in the scene keeps the record).
export function restorePlace(object: Object3D, rigging: RiggingRecord | undefined, putBack: () => void): void {
  putBack();
  if (!rigging) return;
  const keeper = keeperOf(object);
  if (keeper) keeper.rehang(object, structuredClone(rigging));
  else (object as Rigged).rigging = structuredClone(rigging);
}
