// Trusses and scene objects kept as scene-library templates, and placed again from them.
import type { Object3D } from 'three';
import { currentLoadGeneration } from '$lib/services/load-generation';
import type { GeometryRecord } from '$lib/services/geometry-records';
import type { SceneObjectTemplate, TrussTemplate } from '$lib/services/scene-library';
import {
  placeSceneObjectGeometry,
  placeSceneObjectParts,
  type PlaceHandler,
  type PlacementScene
} from './object-placement';
import { isRulerRecord } from '$lib/services/rulers';
import { restoreTruss } from '../show-document/restore-truss';
import type { MVRSceneObject, MVRTruss } from '../scene-model';

export interface ExportState<T> {
  object: T | null;
  reason: string;
}

export function trussExportState(selected: readonly Object3D[]): ExportState<MVRTruss> {
  const only = selected.length === 1 ? selected[0] : null;
  return only?.type === 'MVRTruss'
    ? { object: only as MVRTruss, reason: '' }
    : { object: null, reason: 'Select a single truss to export' };
}

const hasGeometry = (object: Object3D) =>
  (Array.isArray(object.userData.geometries) && object.userData.geometries.length > 0) || Boolean(object.userData.geometry);

export function sceneObjectExportState(selected: readonly Object3D[]): ExportState<MVRSceneObject> {
  const only = selected.length === 1 && selected[0].type === 'MVRSceneObject' ? selected[0] : null;
  if (!only) return { object: null, reason: 'Select a single scene object to export' };
  if (isRulerRecord(only.userData.kalverin)) return { object: null, reason: "Rulers can't be exported as a scene object template" };
  if (!hasGeometry(only)) return { object: null, reason: 'This scene object has no geometry to export' };
  return { object: only as MVRSceneObject, reason: '' };
}

export function trussTemplateOf(truss: MVRTruss): TrussTemplate {
  return { name: truss.name, userData: structuredClone(truss.userData) };
}

export function sceneObjectTemplateOf(object: MVRSceneObject): SceneObjectTemplate {
  const template: SceneObjectTemplate = { name: object.name };
  if (object.materialColor) template.materialColor = object.materialColor;
  const parts = object.userData.geometries;
  if (Array.isArray(parts) && parts.length > 0) template.geometries = structuredClone(parts);
  else template.geometry = structuredClone(object.userData.geometry);
  return template;
}

export function trussFromTemplate(template: TrussTemplate): MVRTruss {
  const truss = restoreTruss({ name: template.name, userData: structuredClone(template.userData) }, currentLoadGeneration());
  truss.position.set(0, 4, 0);
  return truss;
}

// Places nothing for a template without geometry.
export function placeSceneObjectTemplate(
  template: SceneObjectTemplate,
  sceneManager: PlacementScene | null | undefined,
  onPlace: PlaceHandler
): void {
  const base = { name: template.name, materialColor: template.materialColor };
  if (Array.isArray(template.geometries) && template.geometries.length > 0) {
    placeSceneObjectParts(structuredClone(template.geometries), sceneManager, onPlace, base);
  } else if (template.geometry) {
    placeSceneObjectGeometry(structuredClone(template.geometry) as GeometryRecord, sceneManager, onPlace, base);
  }
}
