import type { Object3D } from 'three';
import { MVRGroupObject, findLayerAncestor } from '../scene-model';
import type { GroupRecord } from './format';

export interface RestoredGroups {
  created: MVRGroupObject[];
  droppedRecords: number;
  overlappingObjects: number;
}

function commonLayer(members: Object3D[]): Object3D | null {
  const layers = new Set(members.map((member) => findLayerAncestor(member)));
  const [layer] = layers;
  return layers.size === 1 ? layer : null;
}

// Groups from saved records; an object claimed twice stays in its first group.
export function restoreGroups(records: GroupRecord[], idMap: Map<string, Object3D>, fallbackParent: Object3D): RestoredGroups {
  const claimed = new Set<string>();
  const overlapping = new Set<string>();
  const result: RestoredGroups = { created: [], droppedRecords: 0, overlappingObjects: 0 };
  for (const record of records) {
    const members: Object3D[] = [];
    for (const id of record.memberUuids ?? []) {
      const member = idMap.get(id);
      if (!member) continue;
      if (claimed.has(id)) overlapping.add(id);
      else {
        claimed.add(id);
        members.push(member);
      }
    }
    if (members.length === 0) {
      result.droppedRecords += 1;
      continue;
    }
    const group = new MVRGroupObject(record.name, record.uuid);
    (commonLayer(members) ?? fallbackParent).add(group);
    for (const member of members) group.attach(member);
    result.created.push(group);
  }
  result.overlappingObjects = overlapping.size;
  return result;
}
