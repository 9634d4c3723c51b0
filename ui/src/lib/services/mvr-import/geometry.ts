// Geometry records of imported scene objects and trusses, naming files in the models folder.
import { isPlainAssetName } from '../asset-paths';
import type { GeometryRecord, NamedFile } from '../geometry-records';
import { isIdentityTransform, sceneTransform, type SceneTransform } from './matrix';
import type { ImportedGeometryInstance, ImportedObject } from './records';

const MVR_MODEL_FORMATS = new Set(['3ds', 'gltf', 'glb', 'obj', 'fbx', 'stl', 'ply', 'dae']);
const FALLBACK_FORMAT = '3ds';

// The format named by the extension; "3ds" for a name without one or an unknown one.
export function mvrModelFormat(fileName: string): string {
  const dot = fileName.lastIndexOf('.');
  const extension = dot < 0 ? '' : fileName.slice(dot + 1).toLowerCase();
  return MVR_MODEL_FORMATS.has(extension) ? extension : FALLBACK_FORMAT;
}

// The file name after its last "/" or "\".
export const baseFileName = (fileName: string): string => fileName.split(/[/\\]/).pop() ?? fileName;

// The files a model names that the import put into the models folder; others are left out.
const namedFilesIn = (files: ImportedGeometryInstance['namedFiles']): NamedFile[] =>
  (files ?? [])
    .filter(({ name, file }) => typeof name === 'string' && name !== '' && isPlainAssetName(file))
    .map(({ name, file }) => ({ name, file }));

export function geometryRecord(
  fileName: string | undefined,
  modelsDir: string | undefined,
  files?: ImportedGeometryInstance['namedFiles']
): GeometryRecord | null {
  if (!fileName || !modelsDir) return null;
  const relativePath = baseFileName(fileName);
  const record: GeometryRecord = { kind: 'import', relativePath, format: mvrModelFormat(relativePath) };
  const namedFiles = namedFilesIn(files);
  if (namedFiles.length > 0) record.namedFiles = namedFiles;
  return record;
}

export type TransformOf = (text: string, owner: string) => SceneTransform;

function partRecord(
  instance: ImportedGeometryInstance,
  modelsDir: string | undefined,
  transform: SceneTransform
): GeometryRecord | null {
  const record = geometryRecord(instance.fileName, modelsDir, instance.namedFiles);
  if (!record) return null;
  record.position = transform.position;
  record.rotation = transform.rotation;
  record.scale = transform.scale;
  if (transform.matrix) record.matrix = transform.matrix;
  if (instance.instanceKey) record.instanceKey = instance.instanceKey;
  if (instance.sourceSymbolUuid) record.sourceSymbolUuid = instance.sourceSymbolUuid;
  if (instance.sourceSymdefUuid) record.sourceSymdefUuid = instance.sourceSymdefUuid;
  return record;
}

// `geometries` for several instances or one that is moved, else `geometry` from the object's file.
export function modelUserData(
  object: ImportedObject,
  modelsDir: string | undefined,
  transformOf: TransformOf
): Record<string, unknown> {
  const instances = object.geometries ?? [];
  const transforms = instances.map((instance) => transformOf(instance.matrix, object.name));
  if (instances.length > 1 || (instances.length === 1 && !isIdentityTransform(transforms[0]))) {
    const parts = instances
      .map((instance, i) => partRecord(instance, modelsDir, transforms[i]))
      .filter((part): part is GeometryRecord => part !== null);
    return parts.length > 0 ? { geometries: parts } : {};
  }
  const single = geometryRecord(object.geometryFile, modelsDir, instances[0]?.namedFiles);
  return single ? { geometry: single } : {};
}
