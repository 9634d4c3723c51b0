// Builds the 3D object of a fixture type from its geometry tree.
import { type Material, type Mesh, type Object3D, DoubleSide } from 'three';
import { buildGeometryHierarchy, loadFixtureObject, resolveModelGeometry } from './gdtf/geometry-build';
import {
  acquireLoadSlot,
  clearModelCache,
  loadModel,
  loadModelTemplate,
  MAX_CONCURRENT_MODEL_LOADS,
  modelCache,
  modelLoadGate,
  releaseLoadSlot,
  trackLoadOutcome
} from './gdtf/model-files';
import { findModelPath } from './gdtf/model-path';
import { loadPrimitiveMesh, primitiveCache, readPrimitiveMesh } from './gdtf/primitive-meshes';
import { buildProceduralMesh, createPlaceholder } from './gdtf/primitives';
import { asGroup, gltfLoader, loadGroupFromBytes, tdsLoader } from './model-bytes';
import { applyModelDimensions, computeDefaultScale, computeFitScale, DEFAULT_ENVELOPE_M } from './model-scale';
import { disposeGroup, markSharedGeometry } from './model-templates';

const fixed = (values: number[], digits: number) => values.map((value) => value.toFixed(digits)).join(',');

export class GDTF3DService {
  static readonly gltfLoader = gltfLoader;
  static readonly tdsLoader = tdsLoader;
  static readonly primitiveCache = primitiveCache;
  static readonly modelCache = modelCache;
  static readonly MAX_CONCURRENT_MODEL_LOADS = MAX_CONCURRENT_MODEL_LOADS;
  static readonly modelLoadGate = modelLoadGate;
  static readonly DEFAULT_ENVELOPE_M = DEFAULT_ENVELOPE_M;

  static readonly loadFixtureObject = loadFixtureObject;
  static readonly buildGeometryHierarchy = buildGeometryHierarchy;
  static readonly resolveModelGeometry = resolveModelGeometry;
  static readonly findModelPath = findModelPath;
  static readonly loadModel = loadModel;
  static readonly trackLoadOutcome = trackLoadOutcome;
  static readonly loadModelTemplate = loadModelTemplate;
  static readonly acquireLoadSlot = acquireLoadSlot;
  static readonly releaseLoadSlot = releaseLoadSlot;
  static readonly loadGroupFromBytes = loadGroupFromBytes;
  static readonly loadPrimitiveMesh = loadPrimitiveMesh;
  static readonly readPrimitiveMesh = readPrimitiveMesh;
  static readonly createPlaceholder = createPlaceholder;
  static readonly buildProceduralMesh = buildProceduralMesh;
  static readonly applyModelDimensions = applyModelDimensions;
  static readonly computeDefaultScale = computeDefaultScale;
  static readonly computeFitScale = computeFitScale;
  static readonly asGroup = asGroup;
  static readonly markSharedGeometry = markSharedGeometry;
  static readonly clearModelCache = clearModelCache;
  static readonly disposeGroup = disposeGroup;

  // Every mesh casts and receives shadows and draws both faces.
  static configureLighting(object: Object3D): void {
    object.traverse((node) => {
      const mesh = node as Mesh;
      if (!mesh.isMesh) return;
      mesh.castShadow = true;
      mesh.receiveShadow = true;
      const materials = (Array.isArray(mesh.material) ? mesh.material : [mesh.material]) as (Material | undefined)[];
      for (const material of materials) if (material?.isMaterial) material.side = DoubleSide;
    });
  }

  static debugHierarchy(object: Object3D, indent = ''): void {
    const { position, rotation, scale } = object;
    console.log(
      `${indent}${object.type} "${object.name}" pos:[${fixed(position.toArray(), 2)}] rot:[${fixed([rotation.x, rotation.y, rotation.z], 2)}] scale:[${fixed(scale.toArray(), 4)}]`
    );
    for (const child of object.children) GDTF3DService.debugHierarchy(child, `${indent}  `);
  }
}
