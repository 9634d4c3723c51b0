// The scene key handler: gizmo modes, focus, undo and redo, copy and paste, duplicates,
// clearing and deleting the selection.
import type { SceneManager } from '../core';
import { RemoveObjectsCommand } from '../commands/remove-objects';
import { handleHistoryKey } from '../managers/history-keys';
import type { TransformMode } from '../managers/transform-manager';
import type { CloneAxis } from '../managers/clone-manager';

const GIZMO_MODES: Record<string, TransformMode> = { t: 'translate', r: 'rotate', s: 'scale' };
const CLONE_AXES: Record<string, CloneAxis> = { arrowright: 'x', arrowdown: 'y', arrowup: 'z' };

// Clears the selection first, so the gizmo hands multi-selected objects back to their parents.
// Undone after their layer was deleted, the objects come back into the active layer.
export function deleteSelection(sceneManager: SceneManager): void {
  const selected = sceneManager.getSelectedObjects();
  if (selected.length === 0) return;
  sceneManager.clearSelection();
  sceneManager.history.do(
    new RemoveObjectsCommand(
      selected,
      () => {
        sceneManager.files.markDirty();
        sceneManager.refreshLabels(selected);
      },
      (objects) => sceneManager.notifyObjectsRemoved(objects),
      () => sceneManager.layerManager.getActiveLayer()
    )
  );
}

export function handleSceneKeyDown(
  event: KeyboardEvent,
  sceneManager: SceneManager,
  onTransformMode: (mode: TransformMode) => void
): void {
  if (handleHistoryKey(event, sceneManager.history)) return;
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
    deleteSelection(sceneManager);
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
