// The editor's live figures, refreshed when the show or the camera changes, never by polling.
import type { SceneManager } from '../core';
import { onlyMoved, type ShowChange } from '../managers/show-change';

const oneDecimal = (value: number) => value.toFixed(1);

export function formatCameraPosition({ x, y, z }: { x: number; y: number; z: number }): string {
  return `(${oneDecimal(x)}, ${oneDecimal(y)}, ${oneDecimal(z)})`;
}

export class EditorStatus {
  objectCount = $state(0);
  cameraPosition = $state('(0, 0, 5)');

  // Follows the scene manager until the returned function is called.
  attach(sceneManager: SceneManager): () => void {
    // Moving objects adds or removes none.
    const showChanged = (change: ShowChange) => {
      if (onlyMoved(change)) return;
      this.objectCount = sceneManager.getSceneObjectCount();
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
  }
}
