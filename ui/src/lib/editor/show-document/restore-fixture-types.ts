import type { Object3D } from 'three';
import { applyFixtureAnchor, loadFixtureAnchors } from '$lib/services/fixture-anchors';
import { createFixturePlaceholder } from '$lib/services/fixture-placeholders';
import { loadFixtureTemplate } from '$lib/services/fixture-type-templates';
import { markLoadStep } from '$lib/services/load-marks';
import type { GDTFFixtureLoadResult } from '$lib/services/gdtf-bridge';
import { getDMXModes } from '$lib/services/gdtf-modes';
import { copySharedModel } from '$lib/services/model-templates';
import { MVRFixture } from '../scene-model';
import type { GDTFFixtureRecord } from './format';
import type { KeptFixtureTypeRecord } from './records/kept-records';
import { isRecord } from './record-checks';
import type { TreeView } from '../scene-model/tree-view';

export interface FixtureTypeScene extends Object3D {
  transform: TreeView;
  riggingManager: { attach(object: Object3D, truss: Object3D): void };
}

function modeName(record: GDTFFixtureRecord): string | undefined {
  return record.fixtureData?.modes?.[record.modeIndex ?? 0]?.name;
}

const typeKey = (record: GDTFFixtureRecord) => `${record.filePath}|${modeName(record) ?? ''}`;

async function loadFixtureType(record: GDTFFixtureRecord, key: string) {
  try {
    return await loadFixtureTemplate(record.filePath, modeName(record));
  } catch (error) {
    console.error('GDTF restore: unique spec load failed', key, error);
    return null;
  }
}

// Each distinct fixture-type file and mode loaded once; all loads run together.
async function loadUniqueFixtureTypes(records: GDTFFixtureRecord[]) {
  const firstByKey = new Map<string, GDTFFixtureRecord>();
  for (const record of records) if (!firstByKey.has(typeKey(record))) firstByKey.set(typeKey(record), record);
  const loads = [...firstByKey].map(async ([key, record]) => [key, await loadFixtureType(record, key)] as const);
  return new Map(await Promise.all(loads));
}

type FixtureData = GDTFFixtureRecord['fixtureData'];

// Each built fixture type's data (its names and DMX modes), made once for each naming of it
// the records give and shared by the models of all its fixtures.
const typeData = new WeakMap<GDTFFixtureLoadResult, Map<string, FixtureData>>();

function fixtureDataOf(loadResult: GDTFFixtureLoadResult, record: GDTFFixtureRecord): FixtureData {
  if (loadResult.fixture.dmxModes.length === 0) return record.fixtureData;
  let byNaming = typeData.get(loadResult);
  if (!byNaming) typeData.set(loadResult, (byNaming = new Map()));
  const naming = JSON.stringify({ ...record.fixtureData, modes: undefined });
  let data = byNaming.get(naming);
  if (!data) byNaming.set(naming, (data = { ...record.fixtureData, modes: getDMXModes(loadResult.fixture) }));
  return data;
}

// A copy of the built fixture type that shares all its geometry and materials, and its
// type's data: tinting gives the copy tint copies of its own, and freeing it frees only those.
export function cloneGDTFFixture(loadResult: GDTFFixtureLoadResult, record: GDTFFixtureRecord): Object3D {
  const model = copySharedModel(loadResult.sceneObject);
  const fixtureData = fixtureDataOf(loadResult, record);
  model.userData = {
    ...model.userData,
    id: record.id,
    isGDTFFixture: true,
    gdtfFilePath: record.filePath,
    fixtureData,
    modeIndex: record.modeIndex,
    attachmentType: record.attachment?.type,
    parentObjectName: record.attachment?.parentObjectName,
    parentObjectId: record.attachment?.parentObjectId
  };
  return model;
}

type Attachment = GDTFFixtureRecord['attachment'];

// The trusses a model may be placed on: by stored uuid, else (older files) the first truss of
// that name, depth first; the show is walked once, when first asked.
function trussFinder(scene: FixtureTypeScene): (attachment: Attachment) => Object3D | undefined {
  let byId: Map<string, Object3D> | null = null;
  const byName = new Map<string, Object3D>();
  const visit = (node: Object3D) => {
    if (node.type === 'MVRTruss') {
      if (!byId!.has(node.uuid)) byId!.set(node.uuid, node);
      if (!byName.has(node.name)) byName.set(node.name, node);
    }
    for (const child of scene.transform.getDisplayChildren(node)) visit(child);
  };
  return ({ parentObjectId, parentObjectName }) => {
    if (!byId) {
      byId = new Map();
      visit(scene);
    }
    return parentObjectId ? byId.get(parentObjectId) : byName.get(parentObjectName ?? '');
  };
}

function placeInOwnFixture(scene: FixtureTypeScene, model: Object3D, record: GDTFFixtureRecord, trussOf: ReturnType<typeof trussFinder>): void {
  applyFixtureAnchor(model, record.gdtfSpec ?? '');
  const { manufacturer, name } = record.fixtureData ?? {};
  const fixture = new MVRFixture(name ? `${manufacturer ?? ''} ${name}`.trim() : 'Fixture');
  fixture.position.fromArray(record.transform.position);
  const [x, y, z, order] = record.transform.rotation;
  fixture.rotation.set(x, y, z, (order as typeof fixture.rotation.order | undefined) ?? 'XYZ');
  fixture.scale.fromArray(record.transform.scale);
  fixture.add(model);
  const layer = scene.transform.getDisplayChildren(scene).find((child) => child.type === 'MVRLayer');
  (layer ?? scene).add(fixture);
  const { attachment } = record;
  if (attachment?.type !== 'truss' || !(attachment.parentObjectId || attachment.parentObjectName)) return;
  const truss = trussOf(attachment);
  if (truss) scene.riggingManager.attach(fixture, truss);
  else console.warn(`Parent truss not found: ${attachment.parentObjectName ?? attachment.parentObjectId}`);
}

function placeInFixture(fixture: MVRFixture, model: Object3D, loadResult: GDTFFixtureLoadResult): void {
  applyFixtureAnchor(model, fixture.gdtfSpec ?? '');
  model.rotation.set(0, 0, 0);
  model.scale.set(1, 1, 1);
  fixture.add(model);
  fixture.takeTypeDetails(loadResult.fixture);
}

export interface RestoredFixtureTypes {
  // Models built with placeholder geometry.
  placeholders: number;
  // Records that gave no model, as the document holds them.
  kept: KeptFixtureTypeRecord[];
  // Kept records of which nothing is shown: no fixture of theirs is in the scene.
  unshown: number;
}

// Places a copy of each fixture type's model under its fixture; fixtures left without
// one get the placeholder. A record that gives no model is kept: with the fixture it
// belongs to, or alone when none is shown for it. One whose fixture record was kept
// stays with that record.
export async function restoreFixtureTypes(
  scene: FixtureTypeScene,
  records: unknown[],
  idMap: Map<string, Object3D>,
  deferred: Set<string>,
  keptObjectIds: Set<string>
): Promise<RestoredFixtureTypes> {
  const bridge = await import('$lib/services/gdtf-bridge');
  await loadFixtureAnchors();
  // A record whose fixture record was kept stays with it; it loads nothing.
  const withKeptFixture = (record: Record<string, unknown>) => typeof record.mvrParentId === 'string' && keptObjectIds.has(record.mvrParentId);
  const isModelRecord = (record: unknown): record is GDTFFixtureRecord => isRecord(record) && !withKeptFixture(record);
  const usable = records.filter(isModelRecord);
  const results = await loadUniqueFixtureTypes(usable);
  markLoadStep('fixture types');
  const received = new Set<Object3D>();
  const trussOf = trussFinder(scene);
  const restored: RestoredFixtureTypes = { placeholders: 0, kept: [], unshown: 0 };
  const keep = (record: unknown, fixture: Object3D | undefined) => {
    restored.kept.push(fixture ? { record, fixtureId: fixture.uuid } : { record });
    if (!fixture) restored.unshown += 1;
  };
  function restoreModel(record: GDTFFixtureRecord): void {
    const fixture = record.mvrParentId ? idMap.get(record.mvrParentId) : undefined;
    try {
      const result = results.get(typeKey(record));
      if (!result) {
        console.warn(`Failed to load GDTF fixture: ${record.filePath}`);
        keep(record, fixture);
        return;
      }
      const model = cloneGDTFFixture(result, record);
      if (model.userData.usedPlaceholderGeometry) restored.placeholders += 1;
      if (fixture) {
        received.add(fixture);
        placeInFixture(fixture as MVRFixture, model, result);
      } else placeInOwnFixture(scene, model, record, trussOf);
      bridge.GDTFBridgeService.configureLighting(model);
    } catch (error) {
      console.error(`Error restoring GDTF fixture ${record.filePath}:`, error);
      keep(record, fixture);
    }
  }

  for (const record of records) {
    if (isModelRecord(record)) restoreModel(record);
    else if (isRecord(record)) restored.kept.push({ record });
    else keep(record, undefined);
  }

  for (const id of deferred) {
    const fixture = idMap.get(id);
    if (fixture && !received.has(fixture)) fixture.add(createFixturePlaceholder());
  }
  markLoadStep('models placed');
  return restored;
}
