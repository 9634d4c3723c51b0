import type { Notice } from '$lib/services/notice';
import { nextLoadGeneration } from '$lib/services/load-generation';
import { markLoadStep } from '$lib/services/load-marks';
import { clearFixtureTemplates } from '$lib/services/fixture-type-templates';
import { clearScaleReview } from '$lib/services/scale-review-items';
import { modelLoadsSettled } from '$lib/services/imported-model-cache';
import { clearModelLoadFailures, clearModelTemplateCache } from '$lib/services/scene-object-meshes';
import { initialTechnicalFile, technicalFileStore } from '$lib/services/technical-file';
import type { TechnicalFileState } from './records/technical-file';
import { storedTechnicalFile } from '$lib/services/technical-file-record';
import type { Object3D } from 'three';
import type { SceneManager } from '../core';
import { isHelper } from '../scene-model';
import type { SavedView } from './records/views';
import { applySceneColors, disposeObject3D } from '../scene-model';
import type { CameraRecord, ShowDocument } from './format';
import { textValuesOf } from './record-checks';
import { restoreFixtureTypes, type RestoredFixtureTypes } from './restore-fixture-types';
import { restoreGroups } from './restore-groups';
import { linkParents, restoreObjectRecords, type ProgressCallback } from './restore-objects';
import { applyShowSettings } from './show-settings';
import { resetTrussRigSummary } from './truss-rig-summary';

const plural = (n: number, one: string, many: string) => (n > 1 ? many : one);

export const UNREADABLE_TECHNICAL_FILE = "The show's technical file could not be read — it starts again with one empty page.";

function clearShow(sceneManager: SceneManager): void {
  // Members held by the gizmo's group go back to their parents first.
  sceneManager.selection.clearSelection();
  const keep = sceneManager.transform.getTransformHelper();
  for (const child of [...sceneManager.children]) {
    if (child === keep || isHelper(child)) continue;
    sceneManager.remove(child);
    disposeObject3D(child);
  }
  sceneManager.keptRecords.clear();
  clearModelTemplateCache();
}

async function clearCaches(): Promise<void> {
  const { GDTF3DService } = await import('$lib/services/gdtf-3d');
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

function restoreEditorState(sceneManager: SceneManager, document: ShowDocument, notices: Notice[]): void {
  const { cameraPresets, tableSetups, labelConfig, views, activeViewId, technicalFile } = document;
  if (cameraPresets?.length) sceneManager.cameraManager.setCameras(cameraPresets);
  if (tableSetups?.length) sceneManager.tableSetupManager.fromJSON(tableSetups);
  if (labelConfig) sceneManager.labelManager.setConfig(labelConfig);
  sceneManager.viewManager.clear();
  if (views?.length) {
    sceneManager.viewManager.loadAll(views);
    if (views.some((view) => view.id === activeViewId)) sceneManager.viewManager.setActiveViewId(activeViewId!);
  }
  technicalFileStore.set(technicalFile === undefined ? initialTechnicalFile() : restoredTechnicalFile(technicalFile, notices));
}

function restoredTechnicalFile(stored: unknown, notices: Notice[]): TechnicalFileState {
  const technicalFile = storedTechnicalFile(stored);
  if (technicalFile) return technicalFile;
  notices.push({ kind: 'error', text: UNREADABLE_TECHNICAL_FILE });
  return initialTechnicalFile();
}

// Where an object goes whose parent was not built and has no built ancestor: the active
// layer of the document, else its first top-level layer.
function fallbackLayer(idMap: Map<string, Object3D>, document: ShowDocument): Object3D | undefined {
  const active = idMap.get(document.activeLayerUuid ?? document.settings?.activeLayerId ?? '');
  if (active?.type === 'MVRLayer') return active;
  return [...idMap.values()].find((object) => object.type === 'MVRLayer' && object.parent?.type === 'Scene');
}

function unshownNotices(unshown: number, moved: number): Notice[] {
  const notices: Notice[] = [];
  if (unshown > 0) {
    notices.push({
      kind: 'error',
      text: `${unshown} ${plural(unshown, 'object', 'objects')} of this show could not be shown — ${plural(unshown, 'it is', 'they are')} kept unchanged in the file`
    });
  }
  if (moved > 0) {
    notices.push({
      kind: 'info',
      text: `${moved} ${plural(moved, 'object was', 'objects were')} moved up because ${plural(moved, 'its', 'their')} parent could not be shown`
    });
  }
  return notices;
}

function restorePositions(sceneManager: SceneManager, positions: ShowDocument['positions']): void {
  if (!positions?.length || sceneManager.positionManager.getPositions().length > 0) return;
  for (const { name, uuid } of positions) sceneManager.positionManager.createPosition(name, uuid);
}

// The built show: the view to recall, if any, and what the user is to be told of the load.
export interface LoadedShow {
  view: SavedView | undefined;
  notices: Notice[];
}

// Turns a show document into the editor's scene, drawing none of it until it is built.
// Models of scene objects and trusses keep arriving after it has resolved.
export async function loadShowDocument(
  sceneManager: SceneManager,
  document: ShowDocument,
  onProgress?: ProgressCallback
): Promise<LoadedShow> {
  const release = sceneManager.holdFrames();
  try {
    return await buildShow(sceneManager, document, onProgress);
  } finally {
    release();
  }
}

async function buildShow(sceneManager: SceneManager, document: ShowDocument, onProgress?: ProgressCallback): Promise<LoadedShow> {
  const generation = nextLoadGeneration();
  const notices: Notice[] = [];
  clearShow(sceneManager);
  await clearCaches();
  if (document.settings) applyShowSettings(sceneManager, document.settings);
  if (document.uiState) sceneManager.UI.fromJSON(document.uiState);

  const fixtureRecords: unknown[] = Array.isArray(document.gdtfFixtures) ? document.gdtfFixtures : [];
  const deferred = new Set(textValuesOf(fixtureRecords, 'mvrParentId'));
  const restored = restoreObjectRecords(document.objects ?? [], deferred, generation, onProgress);
  const moved = linkParents(restored, sceneManager, () => fallbackLayer(restored.idMap, document));
  const keptObjectIds = new Set(textValuesOf(restored.kept, 'id'));
  // A link to a parent that is kept is kept too; one to a parent the file lacks is mended.
  sceneManager.keptRecords.keepParentLinks(moved.filter(({ parentId }) => keptObjectIds.has(parentId)));
  markLoadStep('objects');

  let fixtureTypes: RestoredFixtureTypes = { placeholders: 0, kept: [], unshown: 0 };
  if (fixtureRecords.length > 0) {
    fixtureTypes = await restoreFixtureTypes(sceneManager, fixtureRecords, restored.idMap, deferred, keptObjectIds);
    const { placeholders } = fixtureTypes;
    if (placeholders > 0) {
      notices.push({
        kind: 'info',
        text: `${placeholders} ${plural(placeholders, 'fixture', 'fixtures')} loaded with placeholder geometry — GDTF model not found`
      });
    }
  }
  sceneManager.keptRecords.objects = restored.kept;
  sceneManager.keptRecords.fixtureTypes = fixtureTypes.kept;
  sceneManager.keptRecords.mvrElements = Array.isArray(document.mvrKept) ? [...document.mvrKept] : [];
  notices.push(...unshownNotices(restored.kept.length + fixtureTypes.unshown, moved.length));
  applySceneColors(sceneManager);
  markLoadStep('colours');
  // A load is no edit: the show is drawn and told as built anew, once, and left clean.
  sceneManager.gatherChanges(
    () => {
      restorePositions(sceneManager, document.positions);
      sceneManager.riggingManager.rebuildIndex();
      markLoadStep('rigging');
      if (document.activeLayerUuid) sceneManager.layerManager.setActiveLayer(document.activeLayerUuid);
      if (document.groups?.length) {
        const fallback = sceneManager.layerManager.getActiveLayer() ?? sceneManager;
        const { overlappingObjects: n } = restoreGroups(document.groups, restored.idMap, fallback);
        if (n > 0) notices.push({ kind: 'info', text: `${n} ${plural(n, 'object was', 'objects were')} in more than one group — each kept its first group` });
      }
      restoreEditorState(sceneManager, document, notices);
      sceneManager.showBuilt({ edit: false });
    },
    { edit: false }
  );
  sceneManager.markClean();
  markLoadStep('loaded');
  void modelLoadsSettled().then(() => markLoadStep('models loaded'));
  return { view: document.lastViewState ?? legacyCameraView(document.camera), notices };
}
