import type { Object3D } from 'three';
import { tintObject } from '../scene-model';

export interface LibraryPlacement {
  sceneManager: { layerManager: { place(object: Object3D): void; getActiveLayer(): Object3D | null } } | null | undefined;
  onObjectCreated?: (object: Object3D) => void;
}

// A new object goes into the active layer, else the scene, in the layer's colour.
// Placing is not an undoable step.
export function placeLibraryObject(object: Object3D, { sceneManager, onObjectCreated }: LibraryPlacement): void {
  if (!sceneManager) return;
  const layerColor = sceneManager.layerManager.getActiveLayer()?.userData.layerColor;
  if (layerColor) tintObject(object, layerColor);
  sceneManager.layerManager.place(object);
  onObjectCreated?.(object);
}
