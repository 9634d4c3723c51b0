import type { Light, Object3D } from 'three';

export type ParentOf = (node: Object3D) => Object3D | null | undefined;
export type ChildrenOf = (node: Object3D) => Object3D[];

export const rawParent: ParentOf = (node) => node.parent;
export const rawChildren: ChildrenOf = (node) => node.children;

export function isMVRObject(node: Object3D | null | undefined): boolean {
  return typeof node?.type === 'string' && node.type.startsWith('MVR');
}

// The one test by which the editor skips its own objects; a scene object is never a helper.
export function isHelper(object: Object3D): boolean {
  if (isMVRObject(object)) return false;
  if ((object as Light).isLight) return true;
  return object.name.includes('Grid') || object.name.includes('Helper');
}

export function isContainerObject(node: Object3D): boolean {
  return node.type === 'MVRLayer' || node.type === 'MVRGroupObject';
}

// The node itself, then its parents; ends when parentOf gives nothing or the node itself.
export function* lineage(node: Object3D, parentOf: ParentOf): Generator<Object3D> {
  let current: Object3D | null | undefined = node;
  while (current) {
    yield current;
    const next = parentOf(current);
    if (next === current) return;
    current = next;
  }
}

// The topmost node above this one: the node itself when it has no parent.
// Hidden by itself or an ancestor.
export function isEffectivelyHidden(object: Object3D, parentOf: ParentOf): boolean {
  for (const visited of lineage(object, parentOf)) if (!visited.visible) return true;
  return false;
}

// Inside a layer that is locked against selection.
export function isInLockedLayer(object: Object3D, parentOf: ParentOf): boolean {
  for (const visited of lineage(object, parentOf)) {
    if (visited.type === 'MVRLayer' && visited.userData.locked === true) return true;
  }
  return false;
}

export function rootOf(node: Object3D): Object3D {
  let root = node;
  while (root.parent) root = root.parent;
  return root;
}

// Whether `ancestor` is the node or one of the nodes above it.
export function isWithin(node: Object3D, ancestor: Object3D): boolean {
  for (const visited of lineage(node, rawParent)) if (visited === ancestor) return true;
  return false;
}

export function findGroupAncestor(node: Object3D, parentOf: ParentOf = rawParent): Object3D | null {
  for (const visited of lineage(node, parentOf)) {
    if (visited.type === 'MVRGroupObject') return visited;
    if (visited.type === 'MVRLayer') return null;
  }
  return null;
}

export function findLayerAncestor(node: Object3D, parentOf: ParentOf = rawParent): Object3D | null {
  for (const visited of lineage(node, parentOf)) if (visited.type === 'MVRLayer') return visited;
  return null;
}

export function getLayerUuid(node: Object3D, parentOf: ParentOf = rawParent): string | undefined {
  return findLayerAncestor(node, parentOf)?.uuid;
}

export function findMVRAncestor(node: Object3D, parentOf: ParentOf = rawParent): Object3D | null {
  for (const visited of lineage(node, parentOf)) if (isMVRObject(visited)) return visited;
  return null;
}

// The nodes of one type met depth first, descending only through the nodes `enters` accepts.
export function collectOfType(
  roots: readonly Object3D[],
  type: string,
  childrenOf: ChildrenOf = rawChildren,
  enters: (node: Object3D) => boolean = isMVRObject
): Object3D[] {
  const found: Object3D[] = [];
  const visit = (node: Object3D): void => {
    if (!enters(node)) return;
    if (node.type === type) found.push(node);
    for (const child of childrenOf(node)) visit(child);
  };
  for (const root of roots) visit(root);
  return found;
}

// Every group object met depth first, descending only through scene objects.
export function collectGroups(roots: Object3D[], childrenOf: ChildrenOf = rawChildren): Object3D[] {
  return collectOfType(roots, 'MVRGroupObject', childrenOf);
}

export function getGroupDisplayName(group: { name?: string }): string {
  return group.name?.trim() || 'Unnamed Group';
}
