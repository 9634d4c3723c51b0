import type { Color, Material, Object3D } from 'three';
import { isMesh, mapMaterials, materialsOf } from './materials';

type Tintable = Material & { color: Color };

function hasBaseColor(material: Material | null | undefined): material is Tintable {
  return (material as Partial<Tintable> | null | undefined)?.color?.isColor === true;
}

// A copy of a material that remembers the material all its copies came from: copies that
// were not changed otherwise are drawn together.
export function copyMaterial(material: Material): Material {
  const copy = material.clone();
  copy.userData.copiedFrom = materialOrigin(material);
  return copy;
}

export const materialOrigin = (material: Material): string => material.userData.copiedFrom ?? material.uuid;

export function cloneTintMaterial(material: Material): Material {
  const copy = copyMaterial(material);
  copy.userData.instanceTint = true;
  return copy;
}

// Shared template materials are never changed: the mesh gets one private tint copy,
// which later tints reuse.
export function tintMaterial(material: Material, colour: string, meshIsShared: boolean): Material {
  if (!hasBaseColor(material)) return material;
  const target = meshIsShared && !material.userData.instanceTint ? cloneTintMaterial(material) : material;
  (target as Tintable).color.set(colour);
  return target;
}

// Tints every mesh of the subtree; lines, points and sprites keep their colours.
export function tintObject(object: Object3D, colour: string | null | undefined): void {
  if (!colour) return;
  object.traverse((node) => {
    if (!isMesh(node)) return;
    const shared = Boolean(node.userData.sharedGeometry);
    mapMaterials(node, (material) => tintMaterial(material, colour, shared));
  });
}

export function applySketchyEmissive(object: Object3D, colour: string): void {
  object.traverse((node) => {
    if (!isMesh(node)) return;
    for (const material of materialsOf(node)) {
      const emissive = (material as Material & { emissive?: Color }).emissive;
      if (material.userData._rmo && emissive?.isColor) emissive.set(colour);
    }
  });
}
