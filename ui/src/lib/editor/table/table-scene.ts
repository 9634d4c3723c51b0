import type { Object3D } from 'three';
import type { SceneManager } from '../core/scene-manager';
import { tintObject } from '../scene-model/tint';
import { topLevelObjects } from './table-setup';
import type { ObjectUpdate } from './table-rows';

// The scene's top-level rows as tables list them.
export function sceneTopLevel(sceneManager: SceneManager): Object3D[] {
  return topLevelObjects(sceneManager, {
    getDisplayChildren: sceneManager.transform.getDisplayChildren,
    isHelper: (object) => sceneManager.helpers.isHelper(object)
  });
}

// A table's report of an edit: a new name, a layer's new colour on all its children.
export function applyObjectUpdate(sceneManager: SceneManager, update: ObjectUpdate): void {
  const object = sceneManager.getObjectByProperty('uuid', update.uuid);
  if (!object) return;
  if (update.name) object.name = update.name;
  if (object.type === 'MVRLayer' && update.layerColor) {
    object.userData.layerColor = update.layerColor;
    for (const child of object.children) tintObject(child, update.layerColor);
  }
  sceneManager.refreshLabels();
}
