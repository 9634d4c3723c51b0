// The models of scene objects and trusses. Model files are loaded by the model services;
// until they are in place every model shows the failure placeholder.
import { Group, Matrix4, type Object3D } from 'three';
import { createModelFailurePlaceholder } from './fixture-placeholders';
import { modelLoadFailures } from './model-load-failures';
import type { ScaleReviewItem } from './scale-review';

export interface GeometryRecord {
  kind?: 'primitive' | 'import';
  relativePath?: string;
  format?: string;
  params?: Record<string, number>;
  color?: string;
  matrix?: number[];
  position?: [number, number, number];
  rotation?: [number, number, number];
  scale?: [number, number, number];
  [key: string]: unknown;
}

export type ResolvePath = (relativePath: string) => string;
export type ModelCallback = (object: Object3D) => void;

export function createSceneObjectMesh(
  object: Object3D,
  record: GeometryRecord,
  _resolvePath: ResolvePath,
  _generation: number,
  onFailed?: (name: string) => void,
  _onLoaded?: ModelCallback,
  _onScaleReport?: (item: ScaleReviewItem) => void
): void {
  object.add(createModelFailurePlaceholder());
  onFailed?.(object.name || String(record.relativePath ?? ''));
}

function partMatrix(record: GeometryRecord): Matrix4 | null {
  const { matrix } = record;
  if (!Array.isArray(matrix) || matrix.length !== 16 || !matrix.every(Number.isFinite)) return null;
  const result = new Matrix4().fromArray(matrix);
  return result.determinant() !== 0 ? result : null;
}

function placePart(part: Group, record: GeometryRecord): void {
  const matrix = partMatrix(record);
  if (matrix) {
    matrix.decompose(part.position, part.quaternion, part.scale);
    return;
  }
  part.position.fromArray(record.position ?? [0, 0, 0]);
  part.rotation.set(...(record.rotation ?? [0, 0, 0]));
  part.scale.fromArray(record.scale ?? [1, 1, 1]);
}

// One group per part, each placed by its record and loaded as an imported model.
export function createSceneObjectParts(
  object: Object3D,
  records: GeometryRecord[],
  resolvePath: ResolvePath,
  generation: number,
  onFailed?: (name: string) => void,
  onLoaded?: ModelCallback,
  onScaleReport?: (item: ScaleReviewItem) => void
): void {
  records.forEach((record, index) => {
    const part = new Group();
    part.name = `${object.name || 'SceneObject'} · part ${index + 1}`;
    placePart(part, record);
    part.userData.isGeometryPart = true;
    part.userData.geometry = record;
    object.add(part);
    const imported = { ...record, kind: 'import' as const };
    createSceneObjectMesh(part, imported, resolvePath, generation, onFailed, () => onLoaded?.(object), onScaleReport);
  });
}

// Nothing is cached before the model services are in place.
export function clearModelTemplateCache(): void {}

export function clearModelLoadFailures(): void {
  modelLoadFailures.clear();
}
