import type { SceneManager } from '../core';
import type { Projection, RenderMode } from '../show-document/records/cameras';
import { readRenderMode } from '../render-modes/render-modes';

export interface CameraActionsOptions {
  getScene: () => SceneManager | null;
  getProjection: () => Projection;
  setProjection: (projection: Projection) => void;
  getRenderMode: () => RenderMode;
  setRenderMode: (mode: RenderMode) => void;
}

export type CameraActionsState = ReturnType<typeof createCameraActionsState>;

const trimmed = (name: string): string | null => (name.trim() === '' ? null : name.trim());

// The editor page's camera presets and view lock; the lock is never saved. Each edit of the
// presets is the camera manager's, which tells the show's change.
export function createCameraActionsState(options: CameraActionsOptions) {
  const { getScene } = options;
  let saveCameraModalOpen = $state(false);
  let saveCameraName = $state('');
  let viewLocked = $state(false);

  return {
    get saveCameraModalOpen() {
      return saveCameraModalOpen;
    },
    set saveCameraModalOpen(open: boolean) {
      saveCameraModalOpen = open;
    },
    get saveCameraName() {
      return saveCameraName;
    },
    set saveCameraName(name: string) {
      saveCameraName = name;
    },
    get viewLocked() {
      return viewLocked;
    },
    openSaveCameraModal(): void {
      saveCameraName = `Camera ${(getScene()?.camerasList.length ?? 0) + 1}`;
      saveCameraModalOpen = true;
    },
    confirmSaveCamera(): void {
      const name = trimmed(saveCameraName);
      const scene = getScene();
      if (name === null || !scene) return;
      scene.saveCamera(name);
      saveCameraModalOpen = false;
    },
    recallCameraPreset(id: string): void {
      const scene = getScene();
      const preset = scene?.recallCamera(id);
      if (!scene || !preset) return;
      if (preset.projection !== options.getProjection()) {
        options.setProjection(preset.projection);
        scene.setCameraProjection(preset.projection);
      }
      const mode = readRenderMode(preset.renderMode);
      if (mode !== options.getRenderMode()) {
        options.setRenderMode(mode);
        scene.setRenderMode(mode);
      }
    },
    overwriteCameraPreset(id: string): void {
      getScene()?.overwriteCamera(id);
    },
    renameCameraPreset(id: string, name: string): void {
      const newName = trimmed(name);
      if (newName !== null) getScene()?.cameraManager.renameCamera(id, newName);
    },
    deleteCameraPreset(id: string): void {
      getScene()?.cameraManager.deleteCamera(id);
    },
    toggleViewLock(scene: SceneManager | null): void {
      viewLocked = !viewLocked;
      scene?.setViewLocked(viewLocked);
    }
  };
}
