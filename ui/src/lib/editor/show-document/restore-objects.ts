import type { Object3D } from 'three';
import type { MVRTruss } from '../scene-model';
import { copyPersistedFields, type ShowObjectRecord } from './format';
import { buildObject } from './object-builders';
import { addKindPlaceholder } from './placeholders';
import { isRecord, recordProblem } from './record-checks';

export type ProgressCallback = (done: number, total: number) => void;

export interface RestoredObjects {
  idMap: Map<string, Object3D>;
  created: { object: Object3D; parentId: string | null }[];
  // The records that could not be built, as the document holds them.
  kept: unknown[];
  // The parent id of every record with an id, built or not.
  parentIds: Map<string, string | null>;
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

function keep(restored: RestoredObjects, record: unknown, problem: string, error?: unknown): void {
  const name = isRecord(record) ? String(record.name) : String(record);
  console.error(`Error recreating object ${name}: ${problem}`, ...(error === undefined ? [] : [error]));
  restored.kept.push(record);
}

// Every record as a new object, in document order; a record that cannot be built is kept as it is.
export function restoreObjectRecords(
  records: unknown[],
  deferred: Set<string>,
  generation: number,
  onProgress?: ProgressCallback
): RestoredObjects {
  const restored: RestoredObjects = { idMap: new Map(), created: [], kept: [], parentIds: new Map() };
  records.forEach((record, index) => {
    if (isRecord(record) && typeof record.id === 'string') {
      restored.parentIds.set(record.id, typeof record.parentId === 'string' ? record.parentId : null);
    }
    const problem = recordProblem(record);
    if (problem) keep(restored, record, problem);
    else {
      const objectRecord = record as ShowObjectRecord;
      try {
        const object = rebuild(objectRecord, deferred, generation);
        if (objectRecord.id) restored.idMap.set(objectRecord.id, object);
        restored.created.push({ object, parentId: objectRecord.parentId ?? null });
      } catch (error) {
        keep(restored, record, 'it could not be built', error);
      }
    }
    if (reportsProgress(index + 1, records.length)) onProgress?.(index + 1, records.length);
  });
  return restored;
}

const ORGANISING_TYPES = new Set(['MVRLayer', 'MVRClass', 'MVRPosition']);

// The nearest ancestor, through records that were not built, that the scene holds.
function nearestLiveAncestor({ idMap, parentIds }: RestoredObjects, parentId: string): Object3D | undefined {
  const seen = new Set<string>();
  for (let id: string | null | undefined = parentId; id && !seen.has(id); id = parentIds.get(id)) {
    seen.add(id);
    const live = idMap.get(id);
    if (live) return live;
  }
  return undefined;
}

// An object that went elsewhere than its record says, with the parent its record names.
export interface MovedUp {
  object: Object3D;
  parentId: string;
}

// Each object under its parent's object. One whose parent was not built goes to the
// nearest ancestor that was, else (layers, classes and positions aside) into the
// fallback layer. Answers the objects that went elsewhere than their record says.
export function linkParents(restored: RestoredObjects, scene: Object3D, fallbackLayer: () => Object3D | undefined): MovedUp[] {
  const orphans: MovedUp[] = [];
  for (const { object, parentId } of restored.created) {
    const parent = parentId === null ? scene : restored.idMap.get(parentId);
    if (parent) parent.add(object);
    else orphans.push({ object, parentId: parentId! });
  }
  let fallback: Object3D | undefined;
  for (const { object, parentId } of orphans) {
    const parent = nearestLiveAncestor(restored, parentId);
    if (parent) parent.add(object);
    else if (ORGANISING_TYPES.has(object.type)) scene.add(object);
    else (fallback ??= fallbackLayer() ?? scene).add(object);
  }
  return orphans;
}
