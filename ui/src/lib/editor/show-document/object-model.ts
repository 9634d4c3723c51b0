import type { Object3D } from 'three';
import { resolveAssetPath } from '$lib/services/asset-paths';
import { reportScaleIssue } from '$lib/services/scale-review-items';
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

// Starts loading the model into the object; onLoaded runs for each model or part that arrives,
// onFailed for each that gets a placeholder.
export function loadObjectModel(
  object: Object3D,
  model: ObjectModel,
  generation: number,
  onLoaded?: ModelCallback,
  onFailed?: (name: string) => void
): void {
  if ('parts' in model) {
    createSceneObjectParts(object, model.parts, resolveAssetPath, generation, onFailed, onLoaded, reportScaleIssue);
  } else {
    createSceneObjectMesh(object, model.single, resolveAssetPath, generation, onFailed, onLoaded, reportScaleIssue);
  }
}
