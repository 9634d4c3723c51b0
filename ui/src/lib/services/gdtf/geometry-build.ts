import { Group, Matrix4, type Object3D } from 'three';
import { normalizeModelMaterials } from '../model-materials';
import { applyModelDimensions } from '../model-scale';
import type { GdtfModelRecord } from './document';
import { getModeGeometryRoot, type CoordinateSystem, type GDTFFixtureModel } from './fixture-model';
import type { GDTFGeometryNode } from './geometry-tree';
import { loadModel } from './model-files';
import { findModelPath } from './model-path';
import { loadPrimitiveMesh } from './primitive-meshes';
import { buildProceduralMesh, createPlaceholder, resolvePrimitive } from './primitives';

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

function placeNode(group: Group, node: GDTFGeometryNode, system: CoordinateSystem): void {
  const zUp = system === 'z-up';
  if (node.matrix?.length === 16) {
    const local = new Matrix4().fromArray(node.matrix);
    const turned = zUp ? Z_UP_TO_Y_UP.clone().multiply(local).multiply(Y_UP_TO_Z_UP) : local;
    turned.decompose(group.position, group.quaternion, group.scale);
    return;
  }
  const [p0, p1, p2] = node.position;
  const [r0, r1, r2] = node.rotation;
  group.position.set(...(zUp ? ([p0, p2, p1] as const) : ([p0, p1, p2] as const)));
  group.rotation.set(...(zUp ? ([r0, r2, r1] as const) : ([r0, r1, r2] as const)));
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
// cut off at parse time.
async function nodeModel(node: GDTFGeometryNode, models: GdtfModelRecord[], gdtfPath: string, resourcePaths?: string[]) {
  const record = node.model && models.find((entry) => entry.name === node.model?.name);
  if (!record && !node.truncated) return null;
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
  coordinateSystem: CoordinateSystem,
  counter: PlaceholderCounter
): Promise<void> {
  const group = new Group();
  try {
    group.name = node.name;
    placeNode(group, node, coordinateSystem);
    const model = await nodeModel(node, models, gdtfPath, resourcePaths);
    if (model) group.add(model.wrapper);
    if (model?.isPlaceholder) counter.count += 1;
    parent.add(group);
  } catch (error) {
    console.error('Error building geometry hierarchy:', error);
    return;
  }
  for (const child of node.children) {
    await buildGeometryHierarchy(child, models, group, gdtfPath, resourcePaths, coordinateSystem, counter);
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
    await buildGeometryHierarchy(root, model.models, fixture, gdtfPath, resourcePaths, model.coordinateSystem ?? 'z-up', counter);
  } catch (error) {
    console.error('Error loading fixture object:', error);
  }
  fixture.userData.usedPlaceholderGeometry = counter.count > 0;
  return fixture;
}
