// The scene key handler: gizmo modes, focus, undo and redo, copy and paste, duplicates,
// clearing and deleting the selection.
import type { SceneManager } from '../core';
import { RemoveObjectsCommand } from '../commands/remove-objects';
import { askBeforeDeleting, deleteItem, deletedKindOf } from '../organise/deletions';
import { isWithin } from '../scene-model';
import { notifications } from '$lib/services/notifications.svelte';
import { handleHistoryKey } from '../managers/history-keys';
import type { TransformMode } from '../managers/transform-manager';
import type { CloneAxis } from '../managers/clone-manager';

const GIZMO_MODES: Record<string, TransformMode> = { t: 'translate', r: 'rotate', s: 'scale' };
const CLONE_AXES: Record<string, CloneAxis> = { arrowright: 'x', arrowdown: 'y', arrowup: 'z' };

// Selected layers, classes and positions go as their drawers delete them, each after the
// drawers' question when it holds objects; a question answered no deletes nothing, and so does
// a selection holding every layer (the drawers never delete the last one). The other objects
// go in one undoable removal; undone after their layer was deleted, they come back into the
// active layer. The selection is cleared first, so the gizmo lets go of them.
export async function deleteSelection(sceneManager: SceneManager): Promise<void> {
  const selected = sceneManager.getSelectedObjects();
  if (selected.length === 0) return;
  const items = selected.flatMap((object) => {
    const kind = deletedKindOf(object);
    return kind ? [{ kind, uuid: object.uuid }] : [];
  });
  const layers = items.filter(({ kind }) => kind === 'layer').length;
  if (layers > 0 && layers >= sceneManager.layersList.length) {
    notifications.info('Cannot delete the last layer');
    return;
  }
  for (const { kind, uuid } of items) if (!(await askBeforeDeleting(sceneManager, kind, uuid))) return;
  sceneManager.clearSelection();
  for (const { kind, uuid } of items) deleteItem(sceneManager, kind, uuid);
  const objects = selected.filter((object) => !deletedKindOf(object) && isWithin(object, sceneManager));
  if (objects.length === 0) return;
  const removal = (onDirty: () => void) =>
    new RemoveObjectsCommand(
      objects,
      onDirty,
      (removed) => sceneManager.notifyObjectsRemoved(removed),
      () => sceneManager.layerManager.getActiveLayer()
    );
  sceneManager.history.do(sceneManager.objectEdits.command(objects, removal));
}

export function handleSceneKeyDown(
  event: KeyboardEvent,
  sceneManager: SceneManager,
  onTransformMode: (mode: TransformMode) => void
): void {
  if (handleHistoryKey(event, sceneManager.history, (text) => notifications.info(text))) return;
  const key = event.key.toLowerCase();
  const mod = event.ctrlKey || event.metaKey;
  if (!mod && key in GIZMO_MODES) {
    sceneManager.setTransformMode(GIZMO_MODES[key]);
    onTransformMode(GIZMO_MODES[key]);
  } else if (key === 'f') {
    sceneManager.focusOnSelection();
  } else if (key === 'escape') {
    sceneManager.clearSelection();
  } else if (key === 'delete' || key === 'backspace') {
    void deleteSelection(sceneManager);
  } else if (mod && key === 'c') {
    event.preventDefault();
    sceneManager.selection.copySelection();
  } else if (mod && key === 'v') {
    event.preventDefault();
    sceneManager.cloneManager.pasteAtPosition(sceneManager.selection.getClipboard(), sceneManager.getMouseWorldPosition());
  } else if (mod && key === 'd') {
    event.preventDefault();
    sceneManager.cloneManager.duplicate();
  } else if (mod && key in CLONE_AXES) {
    event.preventDefault();
    sceneManager.cloneManager.cloneOnAxis(CLONE_AXES[key]);
  } else if (mod && key === 'g') {
    event.preventDefault();
    sceneManager.toggleGrids();
  }
}
