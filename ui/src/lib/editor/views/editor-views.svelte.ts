import { errorText } from '$lib/services/errors';
import { notifications } from '$lib/services/notifications.svelte';
import type { SceneManager } from '../core';
import type { StandardView } from '../managers/camera-manager';
import type { CameraPreset, Projection, RenderMode } from '../show-document/records/cameras';
import type { LabelConfig } from '../show-document/records/labels';
import type { SavedView } from '../show-document/records/views';
import { followChanges } from '../core/show-changes.svelte';
import { nextRenderMode, renderModeLabels } from '../render-modes/render-modes';
import { createCameraActionsState } from './camera-actions.svelte';
import { createViewsState, leavesRecords } from './views-state.svelte';

export type EditorViews = ReturnType<typeof createEditorViews>;

const copyPresets = (presets: CameraPreset[]): CameraPreset[] => presets.map((preset) => ({ ...preset }));

// The editor page's side of views and cameras: its copies of the presets (read again after
// every change of the show's records), projection and render mode, and the View drawer's
// callbacks.
export function createEditorViews(getScene: () => SceneManager | null) {
  let cameras = $state.raw<CameraPreset[]>([]);
  let selectedCameraId = $state<string | null>(null);
  let projection = $state<Projection>('perspective');
  let renderMode = $state<RenderMode>('normal');

  const viewsState = createViewsState(getScene);
  const cameraActions = createCameraActionsState({
    getScene,
    getProjection: () => projection,
    setProjection: (value) => (projection = value),
    getRenderMode: () => renderMode,
    setRenderMode: (value) => (renderMode = value)
  });

  function refreshCameras(): void {
    cameras = copyPresets(getScene()?.camerasList ?? []);
  }

  // Projection and render mode as the scene has them now.
  function mirrorScene(): void {
    const scene = getScene();
    if (!scene) return;
    projection = scene.getCameraProjection();
    renderMode = scene.getRenderMode();
  }

  function refresh(): void {
    refreshCameras();
    viewsState.refresh();
    mirrorScene();
  }

  // The copies follow the scene's changes until the returned function is called.
  function attach(scene: SceneManager): () => void {
    refreshCameras();
    const stopCameras = followChanges(scene, refreshCameras, { skip: leavesRecords });
    const stopViews = viewsState.attach(scene);
    return () => {
      stopCameras();
      stopViews();
    };
  }

  function standardView(view: StandardView) {
    return () => getScene()?.setCameraView(view);
  }

  // Puts the show back as it was saved; a failure leaves the default view.
  function restoreLastView(view: SavedView): void {
    try {
      getScene()?.recallLastViewState(view);
      mirrorScene();
    } catch (error) {
      notifications.error(`Could not restore saved view: ${errorText(error)}`);
    }
  }

  const drawerCallbacks = {
    onFront: standardView('front'),
    onTop: standardView('top'),
    onSide: standardView('side'),
    onReset: standardView('reset'),
    onToggleProjection: () => {
      projection = projection === 'perspective' ? 'orthographic' : 'perspective';
      getScene()?.setCameraProjection(projection);
    },
    onCycleRenderMode: () => {
      renderMode = nextRenderMode(renderMode);
      getScene()?.setRenderMode(renderMode);
    },
    onToggleLock: () => cameraActions.toggleViewLock(getScene()),
    onSaveCamera: () => cameraActions.openSaveCameraModal(),
    onRecallCamera: (id: string) => {
      selectedCameraId = id;
      cameraActions.recallCameraPreset(id);
    },
    onOverwriteCamera: (id: string) => cameraActions.overwriteCameraPreset(id),
    onRenameCamera: (id: string, name: string) => cameraActions.renameCameraPreset(id, name),
    onDeleteCamera: (id: string) => {
      if (selectedCameraId === id) selectedCameraId = null;
      cameraActions.deleteCameraPreset(id);
    },
    onImportCameras: (list: CameraPreset[]) => void getScene()?.importCameraPresets(list),
    onOpenSaveModal: () => viewsState.openSaveModal(),
    onConfirmSave: () => viewsState.confirmSave(),
    onRecallView: (id: string) => {
      viewsState.recall(id);
      mirrorScene();
    },
    onOverwriteView: (id: string) => viewsState.overwrite(id),
    onRenameView: (id: string, name: string) => viewsState.rename(id, name),
    onDeleteView: (id: string) => viewsState.remove(id),
    onSetViewCamera: (viewId: string, presetId: string) => viewsState.setCamera(viewId, presetId),
    onToggleViewLayer: (viewId: string, layerUuid: string, visible: boolean) => {
      viewsState.toggleLayer(viewId, layerUuid, visible);
      getScene()?.layerManager.setVisibility(layerUuid, visible);
    },
    onToggleViewClass: (viewId: string, classUuid: string, visible: boolean) => {
      viewsState.toggleClass(viewId, classUuid, visible);
      getScene()?.classManager.setVisibility(classUuid, visible);
    },
    onSetViewLabels: (viewId: string, setup: LabelConfig) => viewsState.setLabels(viewId, setup)
  };

  return {
    viewsState,
    cameraActions,
    refresh,
    attach,
    restoreLastView,
    get drawerProps() {
      return {
        cameras,
        selectedCameraId,
        projectionLabel: projection === 'orthographic' ? 'ORTHO' : 'PERSP',
        renderModeLabel: renderModeLabels[renderMode],
        renderModeLabels,
        viewLocked: cameraActions.viewLocked,
        views: viewsState.snapshots,
        activeViewId: viewsState.activeViewId,
        ...drawerCallbacks
      };
    }
  };
}
