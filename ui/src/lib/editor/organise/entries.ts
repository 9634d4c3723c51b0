// Plain records of the show's layers, classes, positions and groups, as the drawers list them.
import type { Object3D } from 'three';
import type { LayerTemplateEntry } from '$lib/services/scene-library';
import type { ChildrenOf } from '../scene-model';
import { NO_COLOR } from '../managers/palette';

export interface LayerEntry {
  uuid: string;
  name: string;
  // Absent for a layer without a colour of its own (one read from another program's file).
  color?: string;
  visible: boolean;
  locked: boolean;
}

export interface ClassEntry {
  uuid: string;
  name: string;
  color: string;
  visible: boolean;
}

export interface PositionEntry {
  uuid: string;
  name: string;
}

export interface GroupEntry {
  uuid: string;
  name: string;
  memberCount: number;
}

export const layerEntries = (layers: Object3D[]): LayerEntry[] =>
  layers.map((layer) => ({
    uuid: layer.uuid,
    name: layer.name,
    ...(layer.userData.layerColor ? { color: layer.userData.layerColor } : {}),
    visible: layer.visible,
    locked: layer.userData.locked === true
  }));

export const classEntries = (classes: Object3D[]): ClassEntry[] =>
  classes.map((mvrClass) => ({
    uuid: mvrClass.uuid,
    name: mvrClass.name,
    color: mvrClass.userData.classColor || NO_COLOR,
    visible: mvrClass.userData.classVisible !== false
  }));

export const positionEntries = (positions: Object3D[]): PositionEntry[] =>
  positions.map((position) => ({ uuid: position.uuid, name: position.name }));

// A group's members are its display children.
export const groupEntries = (groups: Object3D[], childrenOf: ChildrenOf): GroupEntry[] =>
  groups.map((group) => ({ uuid: group.uuid, name: group.name, memberCount: childrenOf(group).length }));

// What a layer template keeps of the layers, in their order.
export const templateEntries = (layers: LayerEntry[]): LayerTemplateEntry[] =>
  layers.map((layer) => ({ name: layer.name, color: layer.color ?? NO_COLOR, locked: layer.locked }));
