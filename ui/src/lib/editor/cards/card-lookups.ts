// The colour that the group and scene object cards show.
import { Color, type Material, type Object3D } from 'three';

function colourOf(material: Material | undefined): string | null {
  const colour = (material as { color?: unknown } | undefined)?.color;
  return colour instanceof Color ? `#${colour.getHexString()}` : null;
}

// The first coloured material in the subtree, each node before its children.
export function firstMaterialColor(object: Object3D): string | null {
  const own = (object as { material?: Material | Material[] }).material;
  for (const material of Array.isArray(own) ? own : [own]) {
    const colour = colourOf(material);
    if (colour) return colour;
  }
  for (const child of object.children) {
    const colour = firstMaterialColor(child);
    if (colour) return colour;
  }
  return null;
}
