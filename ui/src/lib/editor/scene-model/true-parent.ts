import { Box3, Group, Matrix4, Vector3, type Object3D } from 'three';

export const TRANSFORM_GROUP_NAME = 'TransformGroup';

// Gives the object the local transform that puts it at the world matrix within the parent.
function placeUnder(object: Object3D, parent: Object3D, world: Matrix4): void {
  parent.updateWorldMatrix(true, false);
  const local = new Matrix4().copy(parent.matrixWorld).invert().multiply(world);
  local.decompose(object.position, object.quaternion, object.scale);
  parent.add(object);
}

// The show's own hierarchy as seen through the gizmo's temporary multi-selection group:
// members of that group report the parent they had before they entered it. The members are
// indexed by that parent, so a parent's display children cost what they list.
export class TrueParentView {
  private group: Object3D | null = null;
  private readonly previousParents = new Map<string, Object3D>();
  private readonly membersByParent = new Map<Object3D, Object3D[]>();

  constructor(private readonly scene: Object3D) {}

  get transformGroup(): Object3D | null {
    return this.group;
  }

  getTrueParent = (object: Object3D): Object3D => {
    const parent = object.parent;
    if (parent && parent === this.transformGroup) {
      return this.previousParents.get(object.uuid) ?? this.scene;
    }
    return parent ?? this.scene;
  };

  getDisplayChildren = (object: Object3D): Object3D[] => {
    const group = this.transformGroup;
    const own = group && group.parent === object ? object.children.filter((child) => child !== group) : [...object.children];
    const parked = this.membersByParent.get(object);
    // A member that something else took out of the group meanwhile lists under its new parent.
    if (parked) for (const member of parked) if (member.parent === group) own.push(member);
    return own;
  };

  forgetTransformGroupParents(objects: Object3D[]): void {
    for (const object of objects) this.previousParents.delete(object.uuid);
    this.reindex();
  }

  // Moves the objects, without moving them on screen, into the temporary group placed at
  // the centre of their origins with no rotation and unit scale.
  gather(objects: Object3D[]): Object3D {
    const entries = objects.map((object) => {
      object.updateWorldMatrix(true, false);
      return { object, world: object.matrixWorld.clone(), parent: object.parent ?? this.scene };
    });
    const origins = new Box3().setFromPoints(entries.map(({ world }) => new Vector3().setFromMatrixPosition(world)));
    const group = this.transformGroup ?? this.createGroup();
    group.position.copy(origins.getCenter(new Vector3()));
    group.quaternion.identity();
    group.scale.set(1, 1, 1);
    group.updateMatrixWorld(true);
    for (const { object, world, parent } of entries) {
      this.previousParents.set(object.uuid, parent);
      parent.remove(object);
      placeUnder(object, group, world);
    }
    this.reindex();
    return group;
  }

  // Returns every member to its previous parent (the scene when it has none), keeping
  // where the group put it, and removes the group.
  release(): void {
    const group = this.transformGroup;
    if (!group) return;
    for (const member of [...group.children]) {
      member.updateWorldMatrix(true, false);
      const world = member.matrixWorld.clone();
      group.remove(member);
      placeUnder(member, this.previousParents.get(member.uuid) ?? this.scene, world);
    }
    this.previousParents.clear();
    this.membersByParent.clear();
    this.scene.remove(group);
    this.group = null;
  }

  // The group's members by true parent, each list in the group's order.
  private reindex(): void {
    this.membersByParent.clear();
    for (const member of this.transformGroup?.children ?? []) {
      const parent = this.getTrueParent(member);
      const members = this.membersByParent.get(parent);
      if (members) members.push(member);
      else this.membersByParent.set(parent, [member]);
    }
  }

  private createGroup(): Object3D {
    const group = new Group();
    group.name = TRANSFORM_GROUP_NAME;
    this.scene.add(group);
    this.group = group;
    return group;
  }
}
