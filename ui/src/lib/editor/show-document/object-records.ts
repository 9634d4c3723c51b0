import type { Object3D } from 'three';
import { isHelper } from '../core/scene-helpers';
import { SAVED_OBJECT_TYPES, copyPersistedFields, type ShowObjectRecord } from './format';
import { transformToParent, type TreeView } from './tree-view';

function isSaved(node: Object3D): boolean {
  if (node.userData.isGDTFFixture) return false;
  return SAVED_OBJECT_TYPES.has(node.type) && !isHelper(node);
}

function objectRecord(node: Object3D, parentId: string | null, view: TreeView): ShowObjectRecord {
  const transform = transformToParent(node, view.getTrueParent(node));
  const record = { id: node.uuid, parentId, name: node.name, type: node.type, ...transform } as ShowObjectRecord;
  if (!node.visible) record.visible = false;
  record.userData = { ...node.userData };
  copyPersistedFields(record, node);
  return record;
}

// The scene objects in pre-order, each after its parent; anything else, and all below it, is left out.
export function collectObjectRecords(scene: Object3D, view: TreeView): ShowObjectRecord[] {
  const records: ShowObjectRecord[] = [];
  const visit = (node: Object3D, parentId: string | null): void => {
    if (!isSaved(node)) return;
    records.push(objectRecord(node, parentId, view));
    for (const child of view.getDisplayChildren(node)) visit(child, node.uuid);
  };
  for (const child of view.getDisplayChildren(scene)) visit(child, null);
  return records;
}
