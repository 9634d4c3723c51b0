import type { Object3D } from 'three';
import type { MVRTruss } from '../scene-model';
import { copyPersistedFields, type ShowObjectRecord } from './format';
import { buildObject } from './object-builders';
import { addKindPlaceholder } from './placeholders';

export type ProgressCallback = (done: number, total: number) => void;

export interface RestoredObjects {
  idMap: Map<string, Object3D>;
  created: { object: Object3D; parentId: string | null }[];
}

function rebuild(record: ShowObjectRecord, deferred: Set<string>, generation: number): Object3D {
  const object = buildObject(record, generation);
  // Constructors name a nameless node; the record's name, empty or not, is the one kept.
  if (typeof record.name === 'string') object.name = record.name;
  const [x, y, z, order] = record.rotation;
  object.position.fromArray(record.position);
  object.rotation.set(x, y, z, (order as typeof object.rotation.order | undefined) ?? object.rotation.order);
  object.scale.fromArray(record.scale);
  if (record.visible === false) object.visible = false;
  object.userData = { ...record.userData };
  if (record.id) object.uuid = record.id;
  copyPersistedFields(object, record);
  if (record.type === 'MVRTruss') (object as MVRTruss).syncUserData();
  if (!(record.type === 'MVRFixture' && deferred.has(record.id))) addKindPlaceholder(object);
  return object;
}

const reportsProgress = (n: number, total: number) => n === 1 || n === total || n % 25 === 0;

// Every record as a new object, in document order; a record that fails is logged and skipped.
export function restoreObjectRecords(
  records: ShowObjectRecord[],
  deferred: Set<string>,
  generation: number,
  onProgress?: ProgressCallback
): RestoredObjects {
  const restored: RestoredObjects = { idMap: new Map(), created: [] };
  records.forEach((record, index) => {
    try {
      const object = rebuild(record, deferred, generation);
      if (record.id) restored.idMap.set(record.id, object);
      restored.created.push({ object, parentId: record.parentId ?? null });
    } catch (error) {
      console.error(`Error recreating object ${record.name}:`, error);
    }
    if (reportsProgress(index + 1, records.length)) onProgress?.(index + 1, records.length);
  });
  return restored;
}

// Each object under its parent's object, else at the top level.
export function linkParents({ idMap, created }: RestoredObjects, scene: Object3D): void {
  for (const { object, parentId } of created) {
    (parentId !== null ? (idMap.get(parentId) ?? scene) : scene).add(object);
  }
}
