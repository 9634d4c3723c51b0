import type { Object3D } from 'three';
import { isHelper } from '../scene-model';
import { SAVED_OBJECT_TYPES, copyPersistedFields, type ShowObjectRecord } from './format';
import { transformToParent, type TreeView } from '../scene-model/tree-view';

function isSaved(node: Object3D): boolean {
  if (node.userData.isGDTFFixture) return false;
  return SAVED_OBJECT_TYPES.has(node.type) && !isHelper(node);
}

// The parent a record names instead of the one the object stands under, if any.
export type StoredParent = (object: Object3D, trueParent: Object3D) => string | undefined;

function objectRecord(node: Object3D, parentId: string | null, view: TreeView, storedParent: StoredParent): ShowObjectRecord {
  const trueParent = view.getTrueParent(node);
  const transform = transformToParent(node, trueParent);
  parentId = storedParent(node, trueParent) ?? parentId;
  const record = { id: node.uuid, parentId, name: node.name, type: node.type, ...transform } as ShowObjectRecord;
  if (!node.visible) record.visible = false;
  record.userData = { ...node.userData };
  copyPersistedFields(record, node);
  return record;
}

// The scene objects in pre-order, each after its parent; anything else, and all below it, is left out.
export function collectObjectRecords(scene: Object3D, view: TreeView, storedParent: StoredParent): ShowObjectRecord[] {
  const records: ShowObjectRecord[] = [];
  const visit = (node: Object3D, parentId: string | null): void => {
    if (!isSaved(node)) return;
    records.push(objectRecord(node, parentId, view, storedParent));
    for (const child of view.getDisplayChildren(node)) visit(child, node.uuid);
  };
  for (const child of view.getDisplayChildren(scene)) visit(child, null);
  return records;
}
