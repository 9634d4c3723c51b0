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

// A table's report of an edit: a new name, or a layer's new colour (a nested layer too, which
// the layer manager does not list); one edit of that object.
export function applyObjectUpdate(sceneManager: SceneManager, update: ObjectUpdate): void {
  const object = sceneManager.getObjectByProperty('uuid', update.uuid);
  if (!object) return;
  sceneManager.objectEdits.edit([object], () => {
    if (update.name) object.name = update.name;
    if (object.type === 'MVRLayer' && update.layerColor) object.userData.layerColor = update.layerColor;
  });
}
