// The materials the batches draw with: one for all the materials alike in their drawing (see
// drawingParameters), shared by every batch that draws one of them, so that their draws need
// no change of material in between. Freed when the last batch drawing with it lets go.
import type { Color, Material } from 'three';
import { drawingParameters } from './part-look';

interface Shared {
  material: Material;
  users: number;
}

export class DrawnMaterials {
  private readonly byKey = new Map<string, Shared>();
  private readonly keys = new Map<Material, string>();

  // One drawing like `material`; in white when `white`, each copy's colour coming from its slot.
  take(material: Material, white: boolean): Material {
    const key = `${white ? 'white' : 'own'}:${drawingParameters(material, white)}`;
    const known = this.byKey.get(key);
    if (known) {
      known.users += 1;
      return known.material;
    }
    const own = material.clone();
    own.userData = {};
    if (white) (own as Material & { color?: Color }).color?.setRGB(1, 1, 1);
    this.byKey.set(key, { material: own, users: 1 });
    this.keys.set(own, key);
    return own;
  }

  release(material: Material): void {
    const key = this.keys.get(material);
    const shared = key === undefined ? undefined : this.byKey.get(key);
    if (!shared || --shared.users > 0) return;
    this.byKey.delete(key!);
    this.keys.delete(material);
    material.dispose();
  }
}
