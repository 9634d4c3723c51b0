import type { Object3D } from 'three';
import { isPlainAssetName, resolveAssetPath } from '$lib/services/asset-paths';
import { createModelFailurePlaceholder } from '$lib/services/fixture-placeholders';
import { reportScaleIssue } from '$lib/services/scale-review';
import {
  createSceneObjectMesh,
  createSceneObjectParts,
  type GeometryRecord,
  type ModelCallback
} from '$lib/services/scene-object-meshes';

// The model of a scene object or truss: a list of parts, or one record.
export type ObjectModel = { parts: GeometryRecord[] } | { single: GeometryRecord };

export function objectModel(userData: Record<string, unknown>): ObjectModel | undefined {
  const parts = userData.geometries;
  if (Array.isArray(parts) && parts.length > 0) return { parts: parts as GeometryRecord[] };
  return userData.geometry ? { single: userData.geometry as GeometryRecord } : undefined;
}

// Parts always load a file; a single record does unless it is a primitive.
function modelFiles(model: ObjectModel): unknown[] {
  if ('parts' in model) return model.parts.map((part) => part.relativePath);
  return model.single.kind === 'primitive' ? [] : [model.single.relativePath];
}

// Model files named by a show must lie in `3d files`: a model that names anything but a
// plain file name is not loaded; the object shows the failure placeholder instead.
function modelIsSafe(object: Object3D, model: ObjectModel): boolean {
  const rejected = modelFiles(model).filter((path) => !isPlainAssetName(path));
  if (rejected.length === 0) return true;
  console.warn(`[showLoader] model not loaded, not a file name inside 3d files: ${rejected.join(', ')}`);
  object.add(createModelFailurePlaceholder());
  return false;
}

// Starts loading the model into the object; onLoaded runs for each model or part that arrives.
export function loadObjectModel(object: Object3D, model: ObjectModel, generation: number, onLoaded?: ModelCallback): void {
  if (!modelIsSafe(object, model)) return;
  if ('parts' in model) {
    createSceneObjectParts(object, model.parts, resolveAssetPath, generation, undefined, onLoaded, reportScaleIssue);
  } else {
    createSceneObjectMesh(object, model.single, resolveAssetPath, generation, undefined, onLoaded, reportScaleIssue);
  }
}
