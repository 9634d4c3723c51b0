// The parts of the show drawn alone, each drawn by a stand-in: an object of the same kind in the
// drawing that shares the part's geometry and material and carries its world matrix. The
// drawing never walks the show's own objects; a stand-in follows its part when told.
import { Group, type BufferGeometry, type Material, type Object3D } from 'three';

// A part the renderer draws: a mesh, line, point cloud or sprite.
export type DrawnPart = Object3D & { geometry: BufferGeometry; material: Material | Material[] };

// Named so that the helper test skips the stand-ins like every other editor helper.
export const STAND_INS_NAME = 'LoosePartsHelper';
const STAND_IN_NAME = 'LoosePartHelper';

export const isDrawnPart = (node: Object3D): node is DrawnPart => {
  const part = node as Object3D & { isMesh?: boolean; isLine?: boolean; isPoints?: boolean; isSprite?: boolean };
  return part.isMesh === true || part.isLine === true || part.isPoints === true || part.isSprite === true;
};

type PartConstructor = new (geometry?: BufferGeometry | Material, material?: Material | Material[]) => DrawnPart;

// Made as the part's own kind around its geometry and material, so no throwaway ones are made.
function standInOf(part: DrawnPart): DrawnPart {
  const Made = part.constructor as PartConstructor;
  const made = (part as DrawnPart & { isSprite?: boolean }).isSprite ? new Made(part.material as Material) : new Made(part.geometry, part.material);
  const standIn = made.copy(part, false);
  standIn.name = STAND_IN_NAME;
  standIn.userData = {};
  standIn.visible = true;
  standIn.matrixAutoUpdate = false;
  standIn.matrixWorldAutoUpdate = false;
  standIn.raycast = () => {};
  return standIn;
}

export class StandIns {
  readonly root = new Group();
  private readonly standIns = new Map<DrawnPart, DrawnPart>();

  constructor(scene: Object3D) {
    this.root.name = STAND_INS_NAME;
    // Each stand-in carries its part's world matrix itself.
    this.root.matrixWorldAutoUpdate = false;
    scene.add(this.root);
  }

  has(part: DrawnPart): boolean {
    return this.standIns.has(part);
  }

  // The part's world matrix current.
  add(part: DrawnPart): void {
    const standIn = standInOf(part);
    standIn.matrixWorld.copy(part.matrixWorld);
    this.standIns.set(part, standIn);
    this.root.add(standIn);
  }

  // The part's geometry, materials and place again; false when it has no stand-in.
  follow(part: DrawnPart): boolean {
    const standIn = this.standIns.get(part);
    if (!standIn) return false;
    standIn.geometry = part.geometry;
    standIn.material = part.material;
    standIn.renderOrder = part.renderOrder;
    standIn.frustumCulled = part.frustumCulled;
    standIn.layers.mask = part.layers.mask;
    standIn.matrixWorld.copy(part.matrixWorld);
    return true;
  }

  // Where the part is now; false when it has no stand-in.
  place(part: DrawnPart): boolean {
    const standIn = this.standIns.get(part);
    standIn?.matrixWorld.copy(part.matrixWorld);
    return standIn !== undefined;
  }

  remove(part: DrawnPart): void {
    this.standIns.get(part)?.removeFromParent();
    this.standIns.delete(part);
  }

  clear(): void {
    this.root.clear();
    this.standIns.clear();
  }

  dispose(): void {
    this.clear();
    this.root.removeFromParent();
  }
}
