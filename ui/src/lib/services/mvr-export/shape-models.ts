// The model files of the shapes the program draws itself (parametric trusses, built-in
// primitives): one GLB per distinct shape, built by the editor's own geometry code and shared
// by every object that draws it, so that other programs see those objects too.
import type { Object3D } from 'three';
import { buildTrussGeometry } from '$lib/editor/scene-model/truss-geometry';
import type { MVRTruss } from '$lib/editor/scene-model';
import { createPrimitiveMesh, PRIMITIVE_DEFAULTS, type PrimitiveShape } from '../primitive-meshes';
import type { GeometryRecord } from '../geometry-records';
import { temporaryPathFor } from '../temporary-files';

export interface ShapeModel {
  // Archive name of the file.
  fileName: string;
  // Where the export writes its bytes before they go into the archive.
  sourcePath: string;
  // The shape as the editor draws it, in the object's own frame (metres, Y up).
  build: () => Object3D;
}

interface Shape {
  label: string;
  // Equal for shapes that draw alike.
  key: string;
  build: () => Object3D;
}

const isShape = (name: unknown): name is PrimitiveShape =>
  typeof name === 'string' && Object.hasOwn(PRIMITIVE_DEFAULTS, name);

// Every shape name other than these two draws as rectangular.
const trussShapeName = (shape: string) => (shape === 'triangulated' || shape === 'pipe' ? shape : 'rectangular');

function trussShape(truss: MVRTruss): Shape | null {
  if (truss.trussSource === 'mvr-geometry') return null;
  const shape = trussShapeName(truss.shape);
  const { width, height } = truss.section;
  const length = truss.length;
  return {
    label: `truss-${shape}`,
    key: JSON.stringify(['truss', shape, width, height, length]),
    build: () => buildTrussGeometry(shape, { width, height }, length)
  };
}

// A built-in primitive the object draws: its own `geometry`, when no parts stand in its place.
function primitiveShape(object: Object3D): Shape | null {
  const parts = object.userData.geometries as GeometryRecord[] | undefined;
  const record = object.userData.geometry as GeometryRecord | undefined;
  if ((Array.isArray(parts) && parts.length > 0) || record?.kind !== 'primitive' || !isShape(record.primitive)) return null;
  const { primitive, color } = record;
  const params = { ...PRIMITIVE_DEFAULTS[primitive], ...record.params };
  return {
    label: primitive,
    key: JSON.stringify(['primitive', primitive, params, color ?? null]),
    build: () => createPrimitiveMesh(primitive, params, color)
  };
}

function drawnShape(object: Object3D): Shape | null {
  if (object.type === 'MVRTruss') return trussShape(object as MVRTruss);
  if (object.type === 'MVRSceneObject') return primitiveShape(object);
  return null;
}

// FNV-1a over the key: a short name part that stays the same for the same shape.
function keyHash(key: string): string {
  let hash = 0x811c9dc5;
  for (let i = 0; i < key.length; i++) hash = Math.imul(hash ^ key.charCodeAt(i), 0x01000193);
  return (hash >>> 0).toString(16).padStart(8, '0');
}

// The shapes of one export, by key.
export class ShapeModels {
  private readonly byKey = new Map<string, ShapeModel>();
  private readonly names = new Set<string>();

  constructor(private readonly folder: string) {}

  // The model of the object's drawn shape, made on its first use; null for an object that
  // draws none.
  modelOf(object: Object3D): ShapeModel | null {
    const shape = drawnShape(object);
    if (!shape) return null;
    const known = this.byKey.get(shape.key);
    if (known) return known;
    const fileName = this.freeName(`kalverin-${shape.label}-${keyHash(shape.key)}`);
    const model = { fileName, sourcePath: temporaryPathFor(`${this.folder}/${fileName}`), build: shape.build };
    this.byKey.set(shape.key, model);
    return model;
  }

  all(): ShapeModel[] {
    return [...this.byKey.values()];
  }

  private freeName(stem: string): string {
    let name = `${stem}.glb`;
    for (let n = 2; this.names.has(name); n++) name = `${stem}-${n}.glb`;
    this.names.add(name);
    return name;
  }
}
