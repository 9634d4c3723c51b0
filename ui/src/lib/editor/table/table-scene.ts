import type { Object3D } from 'three';
import type { SceneManager } from '../core/scene-manager';
import { topLevelObjects } from './table-setup';
import type { ObjectUpdate } from './table-rows';

// The scene's top-level rows as tables list them.
export function sceneTopLevel(sceneManager: SceneManager): Object3D[] {
  return topLevelObjects(sceneManager, {
    getDisplayChildren: sceneManager.transform.getDisplayChildren,
    isHelper: (object) => sceneManager.helpers.isHelper(object)
  });
}

// A table's report of an edit: a new name, or a layer's new colour, which colours every object
// under it as the colour mode and its own colours say; one edit of that object.
export function applyObjectUpdate(sceneManager: SceneManager, update: ObjectUpdate): void {
  const object = sceneManager.getObjectByProperty('uuid', update.uuid);
  if (!object) return;
  const recoloured = object.type === 'MVRLayer' && Boolean(update.layerColor);
  if (update.name) object.name = update.name;
  if (recoloured) {
    // A nested layer too, which the layer manager does not list.
    object.userData.layerColor = update.layerColor;
    sceneManager.applyColors([object]);
  }
  if (update.name || recoloured) sceneManager.markChanged([object]);
}
