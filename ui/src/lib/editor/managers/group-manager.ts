import type { Object3D } from 'three';
import {
  MVRGroupObject,
  collectGroups,
  findGroupAncestor,
  findLayerAncestor,
  lineage,
  type ChildrenOf,
  type ParentOf
} from '../scene-model';
import { Manager } from './manager';
import { mergeChanges, showChange, type ShowChange } from './show-change';

export interface GroupManagerOptions {
  scene: Object3D;
  // Both see through the gizmo's temporary multi-selection group.
  parentOf: ParentOf;
  childrenOf: ChildrenOf;
  // Hears what each edit of the groups changed.
  edited?: (change: ShowChange) => void;
}

export interface CreatedGroup {
  group: MVRGroupObject;
  movedAcrossLayers: number;
}

// Group objects anywhere in the tree; their members are their display children. Members
// keep their place in the world as they join or leave a group, and the groups they leave
// empty go: each edit tells of the members drawn under another parent, and of the groups
// (which draw nothing themselves) made, changed or gone.
export class GroupManager extends Manager {
  private readonly scene: Object3D;
  private readonly parentOf: ParentOf;
  private readonly childrenOf: ChildrenOf;
  private readonly edited: (change: ShowChange) => void;

  constructor({ scene, parentOf, childrenOf, edited = () => {} }: GroupManagerOptions) {
    super();
    this.scene = scene;
    this.parentOf = parentOf;
    this.childrenOf = childrenOf;
    this.edited = edited;
  }

  getGroups(): Object3D[] {
    return collectGroups(this.childrenOf(this.scene), this.childrenOf);
  }

  findGroup(uuid: string): Object3D | null {
    return this.getGroups().find((group) => group.uuid === uuid) ?? null;
  }

  // The host is the objects' common layer, else the active layer, else the scene.
  createGroup(name: string, objects: Object3D[], activeLayer: Object3D | null): CreatedGroup {
    const members = withoutLayers(objects);
    const host = this.hostFor(members, activeLayer ?? this.scene);
    const hostLayer = host.type === 'MVRLayer' ? host : null;
    const movedAcrossLayers = members.filter((object) => this.layerOf(object) !== hostLayer).length;
    const formerGroups = this.enclosingGroupsOf(members);
    const group = new MVRGroupObject(name);
    host.add(group);
    for (const object of members) group.attach(object);
    for (const former of formerGroups) this.dissolveIfEmpty(former);
    this.edited(regrouped(members, [group, ...formerGroups]));
    return { group, movedAcrossLayers };
  }

  renameGroup(uuid: string, name: string): void {
    const group = this.findGroup(uuid);
    if (!group || group.name === name) return;
    group.name = name;
    this.edited(showChange.stored([group]));
  }

  // The members move, in order and in place, to the group's parent; the group goes.
  ungroup(uuid: string): Object3D[] {
    const group = this.findGroup(uuid);
    if (!group) return [];
    const members = this.childrenOf(group);
    const target = this.parentOf(group) ?? this.scene;
    for (const member of members) target.attach(member);
    group.removeFromParent();
    this.edited(regrouped(members, [group]));
    return members;
  }

  addToGroup(uuid: string, objects: Object3D[]): Object3D[] {
    const group = this.findGroup(uuid);
    if (!group) return [];
    // The group itself and its ancestors cannot become its members.
    const moving = withoutLayers(objects).filter((object) => !isAncestorOrSelf(object, group, this.parentOf));
    const formerGroups = this.enclosingGroupsOf(moving, group);
    for (const object of moving) group.attach(object);
    for (const former of formerGroups) this.dissolveIfEmpty(former);
    if (moving.length > 0) this.edited(regrouped(moving, [group, ...formerGroups]));
    return moving;
  }

  // Members of exactly this group go to the top level of their layer (or the scene).
  removeFromGroup(uuid: string, objects: Object3D[]): Object3D[] {
    const group = this.findGroup(uuid);
    if (!group) return [];
    const leaving = objects.filter((object) => this.enclosingGroup(object) === group);
    for (const object of leaving) (this.layerOf(object) ?? this.scene).attach(object);
    this.dissolveIfEmpty(group);
    if (leaving.length > 0) this.edited(regrouped(leaving, [group]));
    return leaving;
  }

  getGroupForObject(uuid: string): Object3D | null {
    const object = this.scene.getObjectByProperty('uuid', uuid);
    return object ? this.enclosingGroup(object) : null;
  }

  // The nearest group above the object, not looking past its layer.
  enclosingGroup(object: Object3D): Object3D | null {
    const parent = this.parentOf(object);
    return parent && parent !== object ? findGroupAncestor(parent, this.parentOf) : null;
  }

  enclosingGroupsOf(objects: Object3D[], except?: Object3D): Object3D[] {
    const groups = new Set<Object3D>();
    for (const object of objects) {
      const group = this.enclosingGroup(object);
      if (group && group !== except) groups.add(group);
    }
    return [...groups];
  }

  hostFor(objects: Object3D[], fallback: Object3D): Object3D {
    const layers = new Set(objects.map((object) => this.layerOf(object)));
    const [only] = layers;
    return layers.size === 1 && only ? only : fallback;
  }

  dissolveIfEmpty(group: Object3D): void {
    if (this.childrenOf(group).length === 0) group.removeFromParent();
  }

  private layerOf(object: Object3D): Object3D | null {
    return findLayerAncestor(object, this.parentOf);
  }
}

const regrouped = (members: Object3D[], groups: Object3D[]) => mergeChanges(showChange.drawn(members), showChange.stored(groups));

const withoutLayers = (objects: Object3D[]) => objects.filter((object) => object.type !== 'MVRLayer');

const isAncestorOrSelf = (candidate: Object3D, node: Object3D, parentOf: ParentOf) =>
  [...lineage(node, parentOf)].includes(candidate);
