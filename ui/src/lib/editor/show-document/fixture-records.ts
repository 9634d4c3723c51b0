import type { Object3D } from 'three';
import { newUuid } from '../scene-model';
import type { GDTFFixtureRecord } from './format';
import { transformToParent, type TreeView } from '../scene-model/tree-view';

function fixtureRecord(model: Object3D, view: TreeView): GDTFFixtureRecord {
  const data = model.userData;
  const parent = view.getTrueParent(model);
  const record: GDTFFixtureRecord = {
    id: data.id ?? newUuid(),
    filePath: data.gdtfFilePath ?? '',
    fixtureData: data.fixtureData ?? {},
    modeIndex: data.modeIndex ?? 0,
    mvrParentId: parent.type === 'MVRFixture' ? parent.uuid : undefined,
    transform: transformToParent(model, parent),
    attachment: { type: data.attachmentType ?? 'ground', parentObjectName: data.parentObjectName, parentObjectId: data.parentObjectId }
  };
  if (record.mvrParentId === undefined) delete record.mvrParentId;
  return record;
}

// Every fixture-type model of the scene, each node visited before its children; a model's
// own parts, which hold no model, are not walked.
export function collectFixtureRecords(scene: Object3D, view: TreeView): GDTFFixtureRecord[] {
  const records: GDTFFixtureRecord[] = [];
  const visit = (node: Object3D): void => {
    if (node.userData.isGDTFFixture) {
      records.push(fixtureRecord(node, view));
      return;
    }
    for (const child of view.getDisplayChildren(node)) visit(child);
  };
  visit(scene);
  return records;
}
