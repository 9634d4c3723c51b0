// Facts that the group, focus point and scene object cards show.
import { Color, type Material, type Object3D } from 'three';
import { MVRFixture } from '../scene-model';

// The fixtures whose focus is the given focus point.
export function fixturesAimedAt(scene: Object3D, focusUuid: string): MVRFixture[] {
  const aimed: MVRFixture[] = [];
  scene.traverse((node) => {
    if (node instanceof MVRFixture && node.focus === focusUuid) aimed.push(node);
  });
  return aimed;
}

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
