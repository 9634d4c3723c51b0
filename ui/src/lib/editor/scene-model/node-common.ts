import type { Matrix4, Object3D } from 'three';
import { isMesh, mapMaterials } from './materials';
import { copyMaterial } from './tint';
import { isMVRObject } from './hierarchy';
import type { NodeRecord } from './records';

export type Props = Record<string, unknown>;

export function defaultNodeName(prefix: string): string {
  return `${prefix}_${Date.now()}`;
}

// Assigns the entries of props whose key the node already has; warns about the others.
export function hydrate<T extends Object3D>(node: T, props: Props): T {
  for (const [key, value] of Object.entries(props)) {
    if (key in node) (node as Record<string, unknown>)[key] = value;
    else console.warn(`Property "${key}" does not exist on ${node.type}`);
  }
  return node;
}

// Four brace groups, one per row, each number in its shortest round-trip form.
export function matrixText(matrix: Matrix4): string {
  const e = matrix.elements;
  let text = '';
  for (let row = 0; row < 4; row++) {
    text += `{${[e[row], e[row + 4], e[row + 8], e[row + 12]].map((n) => String(n)).join(',')}}`;
  }
  return text;
}

interface RecordSource {
  toMVR(): NodeRecord;
}

export function childRecords(node: Object3D): NodeRecord[] {
  return node.children
    .filter((child) => typeof (child as unknown as Partial<RecordSource>).toMVR === 'function')
    .map((child) => (child as unknown as RecordSource).toMVR());
}

export function copyPlain<T>(value: T): T {
  return value !== null && typeof value === 'object' ? structuredClone(value) : value;
}

export function copyFields<T extends object>(target: T, source: T, keys: (keyof T)[]): void {
  for (const key of keys) target[key] = copyPlain(source[key]);
}

// After a clone, every mesh that can be tinted on its own gets materials of its own:
// meshes that own their materials get copies, meshes sharing a model template copy only
// the tint copies they hold. Nested scene objects handle their own subtree.
export function giveOwnMaterials(root: Object3D): void {
  const visit = (node: Object3D): void => {
    if (isMesh(node)) {
      const shared = Boolean(node.userData.sharedGeometry);
      mapMaterials(node, (material) =>
        shared && !material.userData.instanceTint ? material : copyMaterial(material)
      );
    }
    for (const child of node.children) if (!isMVRObject(child)) visit(child);
  };
  visit(root);
}
