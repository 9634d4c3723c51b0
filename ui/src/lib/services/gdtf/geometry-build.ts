import { Euler, Group, Matrix4, type Object3D, Quaternion, Vector3 } from 'three';
import { normalizeModelMaterials } from '../model-materials';
import { applyModelDimensions } from '../model-scale';
import type { GdtfModelRecord } from './document';
import { getModeGeometryRoot, type GDTFFixtureModel } from './fixture-model';
import type { GDTFGeometryNode } from './geometry-tree';
import { loadModel } from './model-files';
import { findModelPath } from './model-path';
import { loadPrimitiveMesh } from './primitive-meshes';
import { buildProceduralMesh, createPlaceholder, drawsNothing, resolvePrimitive } from './primitives';

export interface ResolvedGeometry {
  group: Group;
  prescaled: boolean;
  isPlaceholder: boolean;
}

export interface PlaceholderCounter {
  count: number;
}

const placeholderOf = (record?: GdtfModelRecord): ResolvedGeometry => ({
  group: createPlaceholder(record),
  prescaled: true,
  isPlaceholder: true
});

// The archive's model file, else a built-in primitive, else a procedural shape, else a placeholder.
export async function resolveModelGeometry(
  record: GdtfModelRecord,
  gdtfPath: string,
  resourcePaths?: string[]
): Promise<ResolvedGeometry> {
  const member = record.file ? findModelPath(record.file, resourcePaths) : null;
  if (member) {
    const group = await loadModel(gdtfPath, member);
    return { group, prescaled: false, isPlaceholder: group.userData.isPlaceholder === true };
  }
  const primitive = resolvePrimitive(record);
  if (primitive?.kind === 'mesh') {
    try {
      return { group: await loadPrimitiveMesh(primitive.resource), prescaled: false, isPlaceholder: false };
    } catch (error) {
      console.warn(`Primitive mesh ${primitive.resource} failed, using placeholder:`, error);
      return placeholderOf(record);
    }
  }
  if (primitive) return { group: buildProceduralMesh(primitive.shape, record), prescaled: true, isPlaceholder: false };
  return placeholderOf(record);
}

const Z_UP_TO_Y_UP = new Matrix4().makeRotationX(-Math.PI / 2);
const Y_UP_TO_Z_UP = new Matrix4().makeRotationX(Math.PI / 2);

// The node's GDTF transform: its matrix, else its position and rotation.
function gdtfTransform(node: GDTFGeometryNode): Matrix4 {
  if (node.matrix?.length === 16) return new Matrix4().fromArray(node.matrix);
  const rotation = new Quaternion().setFromEuler(new Euler(...node.rotation));
  return new Matrix4().compose(new Vector3(...node.position), rotation, new Vector3(1, 1, 1));
}

// Every part is turned from GDTF's Z-up into the scene's Y-up in the same way.
function placeNode(group: Group, node: GDTFGeometryNode): void {
  const turned = Z_UP_TO_Y_UP.clone().multiply(gdtfTransform(node)).multiply(Y_UP_TO_Z_UP);
  turned.decompose(group.position, group.quaternion, group.scale);
}

function wrapModel(nodeName: string, resolved: ResolvedGeometry, record?: GdtfModelRecord): Group {
  normalizeModelMaterials(resolved.group);
  const wrapper = new Group();
  wrapper.name = `${nodeName}_model`;
  wrapper.add(resolved.group);
  if (!resolved.prescaled && record) applyModelDimensions(wrapper, record);
  return wrapper;
}

// The node's model in its wrapper: its record's geometry, or a placeholder for a subtree
// cut off at parse time; none for a model that has nothing to draw.
async function nodeModel(node: GDTFGeometryNode, models: GdtfModelRecord[], gdtfPath: string, resourcePaths?: string[]) {
  const record = node.model && models.find((entry) => entry.name === node.model?.name);
  if (!record && !node.truncated) return null;
  if (record && drawsNothing(record)) return null;
  const resolved = record ? await resolveModelGeometry(record, gdtfPath, resourcePaths) : placeholderOf();
  return { wrapper: wrapModel(node.name, resolved, record || undefined), isPlaceholder: resolved.isPlaceholder };
}

// One group per node, nested like the tree; children are built one after another.
export async function buildGeometryHierarchy(
  node: GDTFGeometryNode,
  models: GdtfModelRecord[],
  parent: Object3D,
  gdtfPath: string,
  resourcePaths: string[] | undefined,
  counter: PlaceholderCounter
): Promise<void> {
  const group = new Group();
  try {
    group.name = node.name;
    placeNode(group, node);
    const model = await nodeModel(node, models, gdtfPath, resourcePaths);
    if (model) group.add(model.wrapper);
    if (model?.isPlaceholder) counter.count += 1;
    parent.add(group);
  } catch (error) {
    console.error('Error building geometry hierarchy:', error);
    return;
  }
  for (const child of node.children) {
    await buildGeometryHierarchy(child, models, group, gdtfPath, resourcePaths, counter);
  }
}

// The fixture type's object for a mode; never fails, keeping whatever was built.
export async function loadFixtureObject(
  model: GDTFFixtureModel,
  gdtfPath: string,
  resourcePaths: string[],
  modeName?: string
): Promise<Group> {
  const fixture = new Group();
  fixture.name = model.name;
  const counter: PlaceholderCounter = { count: 0 };
  try {
    const root = getModeGeometryRoot(model, modeName);
    await buildGeometryHierarchy(root, model.models, fixture, gdtfPath, resourcePaths, counter);
  } catch (error) {
    console.error('Error loading fixture object:', error);
  }
  fixture.userData.usedPlaceholderGeometry = counter.count > 0;
  return fixture;
}
