import type { Object3D } from 'three';
import { tintObject } from '../scene-model';
import { showChange, type ShowChange } from '../managers/show-change';

export interface LibraryPlacement {
  sceneManager: (Object3D & { files: { markDirty(change?: ShowChange): void } }) | null | undefined;
  activeLayer?: Object3D | null;
  onObjectCreated?: (object: Object3D) => void;
}

// A new object goes into the active layer, else the scene, in the layer's colour.
// Placing is not an undoable step.
export function placeLibraryObject(object: Object3D, { sceneManager, activeLayer, onObjectCreated }: LibraryPlacement): void {
  const parent = activeLayer ?? sceneManager;
  if (!parent) return;
  parent.add(object);
  const layerColor = parent.userData.layerColor;
  if (layerColor) tintObject(object, layerColor);
  sceneManager?.files.markDirty(showChange.drawn([object]));
  onObjectCreated?.(object);
}
