import type { Object3D } from 'three';
import { applyFixtureAnchor, loadFixtureAnchors } from '$lib/services/fixture-anchors';
import { createFixturePlaceholder } from '$lib/services/fixture-placeholders';
import type { GDTFFixtureLoadResult } from '$lib/services/gdtf-bridge';
import { getDMXModes } from '$lib/services/gdtf-modes';
import { markSharedGeometry } from '$lib/services/model-templates';
import { MVRFixture } from '../scene-model';
import type { GDTFFixtureRecord } from './format';
import type { TreeView } from './tree-view';

export interface FixtureTypeScene extends Object3D {
  transform: TreeView;
  riggingManager: { attach(object: Object3D, truss: Object3D): void };
}

type Bridge = typeof import('$lib/services/gdtf-bridge');
type Templates = typeof import('$lib/services/fixture-type-templates');

function modeName(record: GDTFFixtureRecord): string | undefined {
  return record.fixtureData?.modes?.[record.modeIndex ?? 0]?.name;
}

const typeKey = (record: GDTFFixtureRecord) => `${record.filePath}|${modeName(record) ?? ''}`;

async function loadFixtureType(templates: Templates, record: GDTFFixtureRecord, key: string) {
  try {
    return await templates.loadFixtureTemplate(record.filePath, modeName(record));
  } catch (error) {
    console.error('GDTF restore: unique spec load failed', key, error);
    return null;
  }
}

// Each distinct fixture-type file and mode loaded once; all loads run together.
async function loadUniqueFixtureTypes(records: GDTFFixtureRecord[], templates: Templates) {
  const firstByKey = new Map<string, GDTFFixtureRecord>();
  for (const record of records) if (!firstByKey.has(typeKey(record))) firstByKey.set(typeKey(record), record);
  const loads = [...firstByKey].map(async ([key, record]) => [key, await loadFixtureType(templates, record, key)] as const);
  return new Map(await Promise.all(loads));
}

// A copy of the built fixture type that shares all its geometry and materials: tinting
// gives the copy tint copies of its own, and freeing it frees only those.
export function cloneGDTFFixture(loadResult: GDTFFixtureLoadResult, record: GDTFFixtureRecord): Object3D {
  const model = markSharedGeometry(loadResult.sceneObject.clone());
  const modes = loadResult.fixture.dmxModes;
  const fixtureData = modes.length > 0 ? { ...record.fixtureData, modes: getDMXModes(loadResult.fixture) } : record.fixtureData;
  model.userData = {
    ...model.userData,
    id: record.id,
    isGDTFFixture: true,
    gdtfFilePath: record.filePath,
    fixtureData,
    modeIndex: record.modeIndex,
    attachmentType: record.attachment?.type,
    parentObjectName: record.attachment?.parentObjectName
  };
  return model;
}

function findByName(root: Object3D, name: string, view: TreeView): Object3D | undefined {
  if (root.name === name) return root;
  for (const child of view.getDisplayChildren(root)) {
    const found = findByName(child, name, view);
    if (found) return found;
  }
  return undefined;
}

function placeInOwnFixture(scene: FixtureTypeScene, model: Object3D, record: GDTFFixtureRecord): void {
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
  const trussName = record.attachment?.parentObjectName;
  if (record.attachment?.type !== 'truss' || !trussName) return;
  const truss = findByName(scene, trussName, scene.transform);
  if (truss) scene.riggingManager.attach(fixture, truss);
  else console.warn(`Parent truss not found: ${trussName}`);
}

function placeInFixture(fixture: MVRFixture, model: Object3D, loadResult: GDTFFixtureLoadResult): void {
  applyFixtureAnchor(model, fixture.gdtfSpec ?? '');
  model.rotation.set(0, 0, 0);
  model.scale.set(1, 1, 1);
  fixture.add(model);
  const { physical, shortName } = loadResult.fixture;
  if (physical !== undefined) fixture.fixturePhysical = physical;
  if (shortName) fixture.shortName = shortName;
}

// Places a copy of each fixture type's model under its fixture; fixtures left without
// one get the placeholder. Answers how many models were built with placeholder geometry.
export async function restoreFixtureTypes(
  scene: FixtureTypeScene,
  records: GDTFFixtureRecord[],
  idMap: Map<string, Object3D>,
  deferred: Set<string>
): Promise<number> {
  const bridge = await import('$lib/services/gdtf-bridge');
  await loadFixtureAnchors();
  const results = await loadUniqueFixtureTypes(records, await import('$lib/services/fixture-type-templates'));
  const received = new Set<Object3D>();
  let placeholders = 0;
  for (const record of records) {
    try {
      const result = results.get(typeKey(record));
      if (!result) {
        console.warn(`Failed to load GDTF fixture: ${record.filePath}`);
        continue;
      }
      const model = cloneGDTFFixture(result, record);
      if (model.userData.usedPlaceholderGeometry) placeholders += 1;
      const fixture = record.mvrParentId ? idMap.get(record.mvrParentId) : undefined;
      if (fixture) {
        received.add(fixture);
        placeInFixture(fixture as MVRFixture, model, result);
      } else placeInOwnFixture(scene, model, record);
      bridge.GDTFBridgeService.configureLighting(model);
    } catch (error) {
      console.error(`Error restoring GDTF fixture ${record.filePath}:`, error);
    }
  }
  for (const id of deferred) {
    const fixture = idMap.get(id);
    if (fixture && !received.has(fixture)) fixture.add(createFixturePlaceholder());
  }
  return placeholders;
}
