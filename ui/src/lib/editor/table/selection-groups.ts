import type { Object3D } from 'three';
import type { ChildrenOf } from '../scene-model/hierarchy';

export interface KindGroup {
  type: string;
  objects: Object3D[];
}

// The group whose display children are exactly the selected objects.
export function findGroupOfSelection(uuids: ReadonlySet<string>, groups: readonly Object3D[], childrenOf: ChildrenOf): Object3D | undefined {
  return groups.find((group) => {
    const members = childrenOf(group);
    return members.length === uuids.size && members.every((member) => uuids.has(member.uuid));
  });
}

export function getGroupMembers(uuid: string, groups: readonly Object3D[], childrenOf: ChildrenOf): Object3D[] {
  const group = groups.find((candidate) => candidate.uuid === uuid);
  return group ? childrenOf(group) : [];
}

// The selection split by kind, in order of first appearance.
export function kindGroups(selection: readonly Object3D[]): KindGroup[] {
  const byType = new Map<string, Object3D[]>();
  for (const object of selection) {
    const type = object.type || 'Unknown';
    if (!byType.has(type)) byType.set(type, []);
    byType.get(type)!.push(object);
  }
  return [...byType].map(([type, objects]) => ({ type, objects }));
}

export const kindName = (type: string): string => type.replace(/^MVR/, '');

export const plural = (count: number, word: string): string => `${count} ${word}${count === 1 ? '' : 's'}`;
