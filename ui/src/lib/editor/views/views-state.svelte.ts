import type { SceneManager } from '../core';
import { followChanges } from '../core/show-changes.svelte';
import type { ShowChange } from '../managers/show-change';
import type { LabelConfig } from '../show-document/records/labels';
import type { SavedView } from '../show-document/records/views';

export type ViewsState = ReturnType<typeof createViewsState>;

const trimmed = (name: string): string | null => (name.trim() === '' ? null : name.trim());

// A change that left the show's records (views, cameras) as they were: only objects changed.
export const leavesRecords = (change: ShowChange): boolean => !change.records && !change.rebuilt;

// The editor page's saved views: a copy of the list for the drawer, read again after every
// change of the show's records, and the operations on it.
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
    // The copy follows the scene's changes until the returned function is called.
    attach(scene: SceneManager): () => void {
      refresh();
      return followChanges(scene, refresh, { skip: leavesRecords });
    },
    openSaveModal(): void {
      saveName = `View ${(getScene()?.viewManager.getAll().length ?? 0) + 1}`;
      saveModalOpen = true;
    },
    confirmSave(): void {
      const name = trimmed(saveName);
      if (name === null) return;
      getScene()?.saveView(name);
      saveModalOpen = false;
    },
    recall(id: string): void {
      getScene()?.recallView(id);
    },
    rename(id: string, name: string): void {
      const newName = trimmed(name);
      if (newName !== null) getScene()?.viewManager.rename(id, newName);
    },
    remove(id: string): void {
      getScene()?.viewManager.delete(id);
    },
    overwrite(id: string): void {
      getScene()?.overwriteView(id);
    },
    setCamera(viewId: string, presetId: string): void {
      const scene = getScene();
      const preset = scene?.camerasList.find((camera) => camera.id === presetId);
      if (scene && preset) scene.viewManager.applyCamera(viewId, preset);
    },
    toggleLayer(viewId: string, layerUuid: string, visible: boolean): void {
      getScene()?.viewManager.setLayerVisibility(viewId, layerUuid, visible);
    },
    toggleClass(viewId: string, classUuid: string, visible: boolean): void {
      getScene()?.viewManager.setClassVisibility(viewId, classUuid, visible);
    },
    setLabels(viewId: string, setup: LabelConfig): void {
      getScene()?.setViewLabels(viewId, setup);
    }
  };
}
