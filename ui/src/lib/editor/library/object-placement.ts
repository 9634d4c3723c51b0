// New scene objects for a model record or a list of part records, handed to a place
// handler at once while their models load.
import type { Object3D } from 'three';
import type { GeometryRecord } from '$lib/services/geometry-records';
import { currentLoadGeneration } from '$lib/services/load-generation';
import { notifications } from '$lib/services/notifications.svelte';
import { applyObjectColor, MVRSceneObject, type ColoringScene } from '../scene-model';
import { loadObjectModel, type ObjectModel } from '../show-document/object-model';

export interface PlacementScene extends ColoringScene {
  applyRenderModeTo(object: Object3D): void;
}

export interface PlacementBase {
  name?: string;
  materialColor?: string;
}

export type PlaceHandler = (object: Object3D) => void;

function placeModel(
  model: ObjectModel,
  sceneManager: PlacementScene | null | undefined,
  onPlace: PlaceHandler,
  base: PlacementBase = {}
): MVRSceneObject {
  const object = MVRSceneObject.build({ name: base.name || `SceneObject_${Date.now()}`, materialColor: base.materialColor });
  object.position.set(0, 0.5, 0);
  if ('parts' in model) object.userData.geometries = model.parts;
  else object.userData.geometry = model.single;
  const onLoaded = (loaded: Object3D) => {
    if (!sceneManager) return;
    applyObjectColor(sceneManager, loaded);
    sceneManager.applyRenderModeTo(loaded);
  };
  const onFailed = (name: string) =>
    notifications.info(`Geometry not found for "${object.name || name}" — showing placeholder`);
  loadObjectModel(object, model, currentLoadGeneration(), onLoaded, onFailed);
  onPlace(object);
  return object;
}

export function placeSceneObjectGeometry(
  record: GeometryRecord,
  sceneManager: PlacementScene | null | undefined,
  onPlace: PlaceHandler,
  base?: PlacementBase
): MVRSceneObject {
  return placeModel({ single: record }, sceneManager, onPlace, base);
}

export function placeSceneObjectParts(
  records: GeometryRecord[],
  sceneManager: PlacementScene | null | undefined,
  onPlace: PlaceHandler,
  base?: PlacementBase
): MVRSceneObject {
  return placeModel({ parts: records }, sceneManager, onPlace, base);
}
