import { notifications } from '$lib/services/notifications.svelte';
import { nextLoadGeneration } from '$lib/services/load-generation';
import { clearScaleReview } from '$lib/services/scale-review';
import { clearModelLoadFailures, clearModelTemplateCache } from '$lib/services/scene-object-meshes';
import { initialTechnicalFile, technicalFileStore } from '$lib/services/technical-file';
import type { SceneManager } from '../core';
import { isHelper } from '../core/scene-helpers';
import type { SavedView } from '../managers/view-manager';
import { applySceneColors, disposeObject3D } from '../scene-model';
import type { CameraRecord, ShowDocument } from './format';
import { restoreFixtureTypes } from './restore-fixture-types';
import { restoreGroups } from './restore-groups';
import { linkParents, restoreObjectRecords, type ProgressCallback } from './restore-objects';
import { applyShowSettings } from './show-settings';
import { resetTrussRigSummary } from './truss-rig-summary';

const plural = (n: number, one: string, many: string) => (n > 1 ? many : one);

function clearShow(sceneManager: SceneManager): void {
  // Members held by the gizmo's group go back to their parents first.
  sceneManager.selection.clearSelection();
  const keep = sceneManager.transform.getTransformHelper();
  for (const child of [...sceneManager.children]) {
    if (child === keep || isHelper(child)) continue;
    sceneManager.remove(child);
    disposeObject3D(child);
  }
  clearModelTemplateCache();
}

async function clearCaches(): Promise<void> {
  const { GDTF3DService } = await import('$lib/services/gdtf-3d');
  const { clearFixtureTemplates } = await import('$lib/services/fixture-type-templates');
  clearFixtureTemplates();
  GDTF3DService.clearModelCache();
  clearModelLoadFailures();
  clearScaleReview();
  resetTrussRigSummary();
}

export function legacyCameraView(camera: CameraRecord | undefined): SavedView | undefined {
  if (!camera?.position || !camera.target) return undefined;
  const id = 'legacy-camera';
  const name = '__legacy_camera__';
  return {
    id,
    name,
    createdAt: 0,
    camera: {
      id,
      name,
      position: camera.position,
      target: camera.target,
      zoom: camera.zoom ?? 1,
      projection: camera.projection ?? 'perspective',
      renderMode: 'normal'
    },
    layers: [],
    classes: []
  };
}

function restoreEditorState(sceneManager: SceneManager, document: ShowDocument): void {
  const { cameraPresets, tableSetups, labelConfig, views, activeViewId, technicalFile } = document;
  if (cameraPresets?.length) sceneManager.cameraManager.setCameras(cameraPresets);
  if (tableSetups?.length) sceneManager.tableSetupManager.fromJSON(tableSetups);
  if (labelConfig) sceneManager.labelManager.setConfig(labelConfig);
  sceneManager.viewManager.clear();
  if (views?.length) {
    sceneManager.viewManager.loadAll(views);
    if (views.some((view) => view.id === activeViewId)) sceneManager.viewManager.setActiveViewId(activeViewId!);
  }
  technicalFileStore.set(technicalFile ?? initialTechnicalFile());
}

function restorePositions(sceneManager: SceneManager, positions: ShowDocument['positions']): void {
  if (!positions?.length || sceneManager.positionManager.getPositions().length > 0) return;
  for (const { name, uuid } of positions) sceneManager.positionManager.createPosition(name, uuid);
}

// Turns a show document into the editor's scene; resolves to the view to recall, if any.
// Models of scene objects and trusses keep arriving after it has resolved.
export async function loadShowDocument(
  sceneManager: SceneManager,
  document: ShowDocument,
  onProgress?: ProgressCallback
): Promise<SavedView | undefined> {
  const generation = nextLoadGeneration();
  clearShow(sceneManager);
  await clearCaches();
  if (document.settings) applyShowSettings(sceneManager, document.settings);
  if (document.uiState) sceneManager.UI.fromJSON(document.uiState);

  const fixtureRecords = Array.isArray(document.gdtfFixtures) ? document.gdtfFixtures : [];
  const deferred = new Set(fixtureRecords.map((record) => record.mvrParentId).filter((id) => id !== undefined));
  const restored = restoreObjectRecords(document.objects ?? [], deferred, generation, onProgress);
  linkParents(restored, sceneManager);

  if (fixtureRecords.length > 0) {
    const placeholders = await restoreFixtureTypes(sceneManager, fixtureRecords, restored.idMap, deferred);
    if (placeholders > 0) {
      notifications.info(
        `${placeholders} ${plural(placeholders, 'fixture', 'fixtures')} loaded with placeholder geometry — GDTF model not found`
      );
    }
  }
  applySceneColors(sceneManager);
  restorePositions(sceneManager, document.positions);
  sceneManager.riggingManager.rebuildIndex();
  if (document.activeLayerUuid) sceneManager.layerManager.setActiveLayer(document.activeLayerUuid);

  if (document.groups?.length) {
    const fallback = sceneManager.layerManager.getActiveLayer() ?? sceneManager;
    const { overlappingObjects: n } = restoreGroups(document.groups, restored.idMap, fallback);
    if (n > 0) {
      notifications.info(`${n} ${plural(n, 'object was', 'objects were')} in more than one group — each kept its first group`);
    }
  }
  restoreEditorState(sceneManager, document);
  sceneManager.markClean();
  sceneManager.requestRender();


  return document.lastViewState ?? legacyCameraView(document.camera);
}
