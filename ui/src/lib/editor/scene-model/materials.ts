import type { Material, Mesh, Object3D } from 'three';

type MaterialSlot = Material | Material[] | null | undefined;

// The material list of a node: its material, its materials, or nothing.
export function materialsOf(node: Object3D): Material[] {
  const slot = (node as Mesh).material as MaterialSlot;
  if (Array.isArray(slot)) return slot;
  return slot ? [slot] : [];
}

// Replaces each material of a mesh by fn's result, keeping a single material single.
export function mapMaterials(mesh: Mesh, fn: (material: Material) => Material): void {
  const slot = mesh.material as MaterialSlot;
  if (Array.isArray(slot)) mesh.material = slot.map(fn);
  else if (slot) mesh.material = fn(slot);
}

export function isMesh(node: Object3D): node is Mesh {
  return (node as Mesh).isMesh === true;
}
