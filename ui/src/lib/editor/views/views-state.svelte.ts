import type { SceneManager } from '../core';
import type { LabelConfig } from '../show-document/records/labels';
import type { SavedView } from '../show-document/records/views';

export type ViewsState = ReturnType<typeof createViewsState>;

const trimmed = (name: string): string | null => (name.trim() === '' ? null : name.trim());

// The editor page's saved views: a copy of the list for the drawer and the operations on it.
export function createViewsState(getScene: () => SceneManager | null) {
  let snapshots = $state.raw<SavedView[]>([]);
  let activeViewId = $state<string | null>(null);
  let saveModalOpen = $state(false);
  let saveName = $state('');

  function refresh(): void {
    const scene = getScene();
    snapshots = scene ? scene.viewManager.getAll().map((view) => ({ ...view })) : [];
    activeViewId = scene?.viewManager.getActiveViewId() ?? null;
  }

  // Runs a change with the scene, then refreshes the copy.
  function change(run: (scene: SceneManager) => void): void {
    const scene = getScene();
    if (!scene) return;
    run(scene);
    refresh();
  }

  return {
    get snapshots() {
      return snapshots;
    },
    get activeViewId() {
      return activeViewId;
    },
    get saveModalOpen() {
      return saveModalOpen;
    },
    set saveModalOpen(open: boolean) {
      saveModalOpen = open;
    },
    get saveName() {
      return saveName;
    },
    set saveName(name: string) {
      saveName = name;
    },
    refresh,
    openSaveModal(): void {
      saveName = `View ${(getScene()?.viewManager.getAll().length ?? 0) + 1}`;
      saveModalOpen = true;
    },
    confirmSave(): void {
      const name = trimmed(saveName);
      if (name === null) return;
      change((scene) => scene.saveView(name));
      saveModalOpen = false;
    },
    recall(id: string): void {
      change((scene) => scene.recallView(id));
    },
    rename(id: string, name: string): void {
      const newName = trimmed(name);
      if (newName === null) return;
      change((scene) => scene.viewManager.rename(id, newName));
    },
    remove(id: string): void {
      change((scene) => scene.viewManager.delete(id));
    },
    overwrite(id: string): void {
      change((scene) => scene.overwriteView(id));
    },
    setCamera(viewId: string, presetId: string): void {
      change((scene) => {
        const preset = scene.camerasList.find((camera) => camera.id === presetId);
        if (!preset) return;
        scene.viewManager.applyCamera(viewId, preset);
      });
    },
    toggleLayer(viewId: string, layerUuid: string, visible: boolean): void {
      change((scene) => scene.viewManager.setLayerVisibility(viewId, layerUuid, visible));
    },
    toggleClass(viewId: string, classUuid: string, visible: boolean): void {
      change((scene) => scene.viewManager.setClassVisibility(viewId, classUuid, visible));
    },
    setLabels(viewId: string, setup: LabelConfig): void {
      change((scene) => scene.setViewLabels(viewId, setup));
    }
  };
}
