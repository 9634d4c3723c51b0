import type { Object3D } from 'three';

// The show's tree as every walk over it reads it: an object's parent (the root for an object
// that has none) and its children. Selecting never moves an object, so this is the tree as it stands.
export function showTree(root: Object3D) {
  return {
    getTrueParent: (object: Object3D): Object3D => object.parent ?? root,
    getDisplayChildren: (object: Object3D): Object3D[] => [...object.children]
  };
}
