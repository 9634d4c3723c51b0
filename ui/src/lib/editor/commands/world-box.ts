import { Box3, type Object3D } from 'three';

// The world-space box around every geometry in the objects' subtrees.
export function worldBox(objects: Object3D[]): Box3 {
  const box = new Box3();
  for (const object of objects) {
    object.updateWorldMatrix(true, true);
    box.expandByObject(object);
  }
  return box;
}
