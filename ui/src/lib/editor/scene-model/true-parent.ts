import type { Object3D } from 'three';

export const TRANSFORM_GROUP_NAME = 'TransformGroup';

// The show's own hierarchy as seen through the gizmo's temporary multi-selection group:
// members of that group report the parent they had before they entered it.
export class TrueParentView {
  transformGroup: Object3D | null = null;
  readonly previousParents = new Map<string, Object3D>();

  constructor(private readonly scene: Object3D) {}

  getTrueParent = (object: Object3D): Object3D => {
    const parent = object.parent;
    if (parent && parent === this.transformGroup) {
      return this.previousParents.get(object.uuid) ?? this.scene;
    }
    return parent ?? this.scene;
  };

  getDisplayChildren = (object: Object3D): Object3D[] => {
    const group = this.transformGroup;
    const own = object.children.filter((child) => child !== group);
    const parked = group ? group.children.filter((member) => this.getTrueParent(member) === object) : [];
    return [...own, ...parked];
  };

  forgetTransformGroupParents(objects: Object3D[]): void {
    for (const object of objects) this.previousParents.delete(object.uuid);
  }
}
