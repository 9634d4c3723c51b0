// The editor's live figures, refreshed when the show or the camera changes, never by polling.
import type { Object3D } from 'three';
import type { SceneManager } from '../core';
import type { ShowChange } from '../managers/show-change';

const oneDecimal = (value: number) => value.toFixed(1);

export function formatCameraPosition({ x, y, z }: { x: number; y: number; z: number }): string {
  return `(${oneDecimal(x)}, ${oneDecimal(y)}, ${oneDecimal(z)})`;
}

function countNodes(root: Object3D): number {
  let count = 0;
  root.traverse(() => void (count += 1));
  return count;
}

export class EditorStatus {
  objectCount = $state(0);
  cameraPosition = $state('(0, 0, 5)');
  // Raised when nodes were added or removed, so the drawers re-read the scene.
  sceneVersion = $state(0);
  private nodeCount = 0;
  private countPending = false;

  // Follows the scene manager until the returned function is called.
  attach(sceneManager: SceneManager, onUnsaved: () => void): () => void {
    // Moving objects adds or removes none.
    const showChanged = (change: ShowChange) => {
      if (sceneManager.hasUnsavedChanges()) onUnsaved();
      if (change === 'moved') return;
      this.objectCount = sceneManager.getSceneObjectCount();
      this.scheduleNodeCount(sceneManager);
    };
    const cameraMoved = () => (this.cameraPosition = formatCameraPosition(sceneManager.getCameraPosition()));
    const unsubscribe = sceneManager.subscribeToChanges(showChanged);
    const { controls } = sceneManager.viewport;
    controls.addEventListener('change', cameraMoved);
    this.refresh(sceneManager);
    return () => {
      unsubscribe();
      controls.removeEventListener('change', cameraMoved);
    };
  }

  // Reads every figure now, as after a load.
  refresh(sceneManager: SceneManager): void {
    this.objectCount = sceneManager.getSceneObjectCount();
    this.cameraPosition = formatCameraPosition(sceneManager.getCameraPosition());
    this.countNodes(sceneManager);
  }

  raiseSceneVersion(): void {
    this.sceneVersion += 1;
  }

  // A burst of changes (a gizmo drag) walks the scene once per frame at most.
  private scheduleNodeCount(sceneManager: SceneManager): void {
    if (this.countPending) return;
    this.countPending = true;
    requestAnimationFrame(() => {
      this.countPending = false;
      this.countNodes(sceneManager);
    });
  }

  private countNodes(sceneManager: SceneManager): void {
    const count = countNodes(sceneManager);
    if (count === this.nodeCount) return;
    this.nodeCount = count;
    this.raiseSceneVersion();
  }
}
