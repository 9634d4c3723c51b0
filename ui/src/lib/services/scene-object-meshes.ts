// The models of scene objects and trusses: a primitive built at once, or imported model
// files loaded asynchronously, as one model or as parts with transforms of their own.
import { Group, Matrix4, type Object3D } from 'three';
import type { GeometryRecord, ImportScaleReport, ModelCallback, ResolvePath } from './geometry-records';
import { loadImportInto } from './model-import-loader';
import { modelLoadFailures } from './model-load-failures';
import { createPrimitiveMesh } from './primitive-meshes';

export type { GeometryRecord, ImportScaleReport, ModelCallback, ResolvePath } from './geometry-records';
export { clearModelTemplateCache } from './imported-model-cache';

type OnFailed = (name: string) => void;
type OnScaleReport = (report: ImportScaleReport) => void;

export function createSceneObjectMesh(
  object: Object3D,
  record: GeometryRecord,
  resolvePath: ResolvePath,
  generation: number,
  onFailed?: OnFailed,
  onLoaded?: ModelCallback,
  onScaleReport?: OnScaleReport
): void {
  if (record.kind === 'primitive') {
    object.add(createPrimitiveMesh(record.primitive, record.params, record.color));
    onLoaded?.(object);
    return;
  }
  loadImportInto(object, record, resolvePath, generation, { onFailed, onLoaded, onScaleReport });
}

const finiteOr = (value: unknown, fallback: number) =>
  typeof value === 'number' && Number.isFinite(value) ? value : fallback;

const triple = (value: unknown, fallback: number): [number, number, number] => {
  const list = Array.isArray(value) ? value : [];
  return [finiteOr(list[0], fallback), finiteOr(list[1], fallback), finiteOr(list[2], fallback)];
};

// The part's own matrix when it has 16 finite entries and can be inverted.
function partMatrix(matrix: unknown): Matrix4 | null {
  if (!Array.isArray(matrix) || matrix.length !== 16 || !matrix.every((n) => Number.isFinite(n))) return null;
  const result = new Matrix4().fromArray(matrix);
  return result.determinant() !== 0 ? result : null;
}

function placePart(part: Group, record: GeometryRecord): void {
  const matrix = partMatrix(record.matrix);
  if (matrix) {
    matrix.decompose(part.position, part.quaternion, part.scale);
    part.matrix.copy(matrix);
    part.matrixAutoUpdate = false;
    return;
  }
  part.position.fromArray(triple(record.position, 0));
  part.rotation.set(...triple(record.rotation, 0));
  part.scale.fromArray(triple(record.scale, 1));
}

// One group per part record, placed by the record and loaded as an imported model.
export function createSceneObjectParts(
  object: Object3D,
  records: GeometryRecord[],
  resolvePath: ResolvePath,
  generation: number,
  onFailed?: OnFailed,
  onLoaded?: ModelCallback,
  onScaleReport?: OnScaleReport
): void {
  const partLoaded = onLoaded && (() => onLoaded(object));
  records.forEach((record, index) => {
    const part = new Group();
    part.name = `${object.name || 'SceneObject'} · part ${index + 1}`;
    placePart(part, record);
    part.userData.geometry = record;
    object.add(part);
    loadImportInto(part, record, resolvePath, generation, { onFailed, onLoaded: partLoaded, onScaleReport });
  });
}

export function clearModelLoadFailures(): void {
  modelLoadFailures.clear();
}
