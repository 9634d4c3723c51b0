import type { Material, Object3D, Texture } from 'three';
import { materialsOf } from './materials';

function disposeTextures(material: Material): void {
  for (const value of Object.values(material)) {
    if ((value as Texture | null)?.isTexture) (value as Texture).dispose();
  }
}

// Frees the GPU resources of a node and its descendants. Meshes that share a model
// template's data give up only their private tint copies.
export function disposeObject3D(node: Object3D): void {
  node.traverse((visited) => {
    const materials = materialsOf(visited);
    if (visited.userData.sharedGeometry) {
      for (const material of materials) if (material.userData.instanceTint) material.dispose();
      return;
    }
    (visited as { geometry?: { dispose(): void } }).geometry?.dispose();
    for (const material of materials) {
      disposeTextures(material);
      material.dispose();
    }
  });
}
