import type { Object3D } from 'three';
import { lineage, rawParent, rootOf } from '../scene-model/hierarchy';

// A parent and the nodes above it at the time a command was made; the last one is the root.
export const ancestorsFrom = (parent: Object3D): Object3D[] => [...lineage(parent, rawParent)];

// Where to put an object back: the remembered parent while it is still under the same root;
// else the nearest node above it that still is, below the root; else the fallback (the active
// layer), else the root.
export function nearestInShow(ancestors: readonly Object3D[], fallback: () => Object3D | null): Object3D {
  const [parent] = ancestors;
  const root = ancestors.at(-1)!;
  if (rootOf(parent) === root) return parent;
  return ancestors.find((node) => node !== root && rootOf(node) === root) ?? fallback() ?? root;
}
