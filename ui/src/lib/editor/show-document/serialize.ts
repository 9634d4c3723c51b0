import { get } from 'svelte/store';
import { technicalFileStore } from '$lib/services/technical-file';
import type { SceneManager } from '../core';
import { xyz } from '../managers/camera-manager';
import type { GDTFFixtureRecord, ShowDocument, ShowObjectRecord } from './format';
import { collectFixtureRecords } from './fixture-records';
import { collectObjectRecords } from './object-records';

export interface ShowRecordRef {
  name: string;
  created: string;
}

// Sets the key only when the value is there, so that the key order stays that of the format.
function optional<K extends keyof ShowDocument>(document: ShowDocument, key: K, value: ShowDocument[K] | undefined | false): void {
  if (value !== undefined && value !== false) document[key] = value;
}

// The kept fixture-type records whose fixture is still there without a model of its own.
function keptFixtureTypes(sceneManager: SceneManager, objects: ShowObjectRecord[], models: GDTFFixtureRecord[]): GDTFFixtureRecord[] {
  const saved = new Set(objects.map((record) => record.id));
  const withModels = new Set(models.map((record) => record.mvrParentId!));
  return sceneManager.keptRecords.fixtureTypesToSave(saved, withModels) as GDTFFixtureRecord[];
}

// The show as a plain document; reads the scene and its managers, changes nothing.
export function serializeShow(sceneManager: SceneManager, showRecord: ShowRecordRef): ShowDocument {
  const view = sceneManager.transform;
  const { cameraManager, layerManager, viewManager, tableSetupManager } = sceneManager;
  const activeLayer = layerManager.getActiveLayer();
  const { keptRecords } = sceneManager;
  const objects = collectObjectRecords(sceneManager, view, (object, parent) => keptRecords.keptParentId(object, parent));
  const models = collectFixtureRecords(sceneManager, view);
  const fixtures = [...models, ...keptFixtureTypes(sceneManager, objects, models)];
  const views = viewManager.getAll();
  const positions = sceneManager.positionManager.getPositions();
  const technicalFile = get(technicalFileStore);
  const document: ShowDocument = {
    name: showRecord.name,
    version: '1.0',
    createdAt: showRecord.created,
    modifiedAt: new Date().toISOString(),
    objects: [...objects, ...(sceneManager.keptRecords.objects as ShowObjectRecord[])]
  };
  optional(document, 'gdtfFixtures', fixtures.length > 0 && fixtures);
  document.lastViewState = viewManager.captureSnapshot();
  optional(document, 'activeLayerUuid', activeLayer?.uuid);
  document.camera = {
    position: xyz(sceneManager.getCameraPosition()),
    target: xyz(cameraManager.getTarget()),
    zoom: cameraManager.getZoom(),
    projection: cameraManager.getProjection()
  };
  const settings = sceneManager.settings.toJSON();
  document.settings = activeLayer ? { ...settings, activeLayerId: layerManager.getActiveLayerId()! } : settings;
  document.uiState = sceneManager.UI.toJSON();
  optional(document, 'cameraPresets', sceneManager.camerasList.length > 0 && structuredClone(sceneManager.camerasList));
  optional(document, 'tableSetups', tableSetupManager.savedSetups.length > 0 && tableSetupManager.toJSON());
  document.labelConfig = structuredClone(sceneManager.labelManager.getConfig());
  optional(document, 'views', views.length > 0 && structuredClone(views));
  optional(document, 'activeViewId', viewManager.getActiveViewId() ?? undefined);
  optional(document, 'positions', positions.length > 0 && positions.map(({ uuid, name }) => ({ uuid, name })));
  optional(document, 'technicalFile', technicalFile.pages.length > 0 && structuredClone(technicalFile));
  const { mvrElements } = sceneManager.keptRecords;
  optional(document, 'mvrKept', mvrElements.length > 0 && mvrElements.map((element) => ({ ...element })));
  return document;
}
