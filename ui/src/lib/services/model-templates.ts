import { Matrix4, type Group, type Mesh, type Object3D } from 'three';
import { mergeGeometries } from 'three/examples/jsm/utils/BufferGeometryUtils.js';
import { disposeObject3D } from '$lib/editor/scene-model';

interface WithGeometry extends Object3D {
  geometry?: unknown;
}

// Flags every node that carries geometry as sharing it with a cached template.
export function markSharedGeometry<T extends Object3D>(group: T): T {
  group.traverse((node) => {
    if ((node as WithGeometry).geometry) node.userData.sharedGeometry = true;
  });
  return group;
}

// A copy of a cached template that shares its geometry and materials.
export const cloneTemplate = (template: Group) => markSharedGeometry(template.clone());

const isDrawn = (node: Object3D) => {
  const drawn = node as Mesh & { isLine?: boolean; isPoints?: boolean; isSprite?: boolean };
  return drawn.isMesh === true || drawn.isLine === true || drawn.isPoints === true || drawn.isSprite === true;
};

interface DrawnPart {
  part: Object3D;
  matrix: Matrix4;
}

// The drawn parts of a model, each with its matrix in the model's own frame; a part under
// a hidden node is left out, as drawing leaves it out.
function drawnParts(model: Object3D): DrawnPart[] {
  const parts: DrawnPart[] = [];
  const visit = (node: Object3D, frame: Matrix4) => {
    for (const child of node.children) {
      if (!child.visible) continue;
      if (child.matrixAutoUpdate) child.updateMatrix();
      const matrix = new Matrix4().multiplyMatrices(frame, child.matrix);
      if (isDrawn(child)) parts.push({ part: child, matrix });
      visit(child, matrix);
    }
  };
  visit(model, new Matrix4());
  return parts;
}

// Parts that can become one mesh: plain meshes of one material, with geometries of the
// same layout, not mirrored. Others answer null and stay parts of their own.
function mergeKey({ part, matrix }: DrawnPart): string | null {
  const mesh = part as Mesh;
  if (mesh.type !== 'Mesh' || Array.isArray(mesh.material) || matrix.determinant() < 0) return null;
  const { geometry } = mesh;
  if (Object.keys(geometry.morphAttributes).length > 0) return null;
  const layout: string[] = [];
  for (const [name, attribute] of Object.entries(geometry.attributes)) {
    if ((attribute as { isInterleavedBufferAttribute?: boolean }).isInterleavedBufferAttribute) return null;
    layout.push(`${name}:${attribute.itemSize}:${attribute.normalized}:${attribute.array.constructor.name}`);
  }
  return [mesh.material.uuid, geometry.index ? 'indexed' : 'plain', JSON.stringify(mesh.userData), ...layout.sort()].join('|');
}

function placed({ part, matrix }: DrawnPart): Object3D {
  const copy = part.clone(false);
  copy.matrix.copy(matrix);
  matrix.decompose(copy.position, copy.quaternion, copy.scale);
  copy.matrixAutoUpdate = false;
  copy.matrixWorldNeedsUpdate = true;
  return copy;
}

// One mesh in the model's frame for parts of one material: their geometries placed and
// joined; the parts themselves when they cannot be joined.
function joined(parts: DrawnPart[]): Object3D[] {
  const geometries = parts.map(({ part, matrix }) => (part as Mesh).geometry.clone().applyMatrix4(matrix));
  const geometry = mergeGeometries(geometries);
  for (const copy of geometries) copy.dispose();
  if (!geometry) return parts.map(placed);
  const mesh = parts[0].part.clone(false) as Mesh;
  mesh.geometry = geometry;
  const { sharedGeometry: _shared, ...own } = mesh.userData;
  mesh.userData = own;
  return [placed({ part: mesh, matrix: new Matrix4() })];
}

// A built model as few nodes as it draws: its root, one mesh for the parts of each material
// and one node for every other drawn part, each placed in the root's frame by its exact
// matrix. The groups between them, which only placed the parts, are left out. Unjoined
// parts share their geometry and materials with the model; joined geometry is the flat
// model's own.
export function flattenModel(model: Object3D): Object3D {
  const flat = model.clone(false);
  const byKey = new Map<string, DrawnPart[]>();
  for (const drawn of drawnParts(model)) {
    const key = mergeKey(drawn);
    const same = key === null ? undefined : byKey.get(key);
    if (same) same.push(drawn);
    else if (key !== null) byKey.set(key, [drawn]);
    else flat.add(placed(drawn));
  }
  for (const parts of byKey.values()) flat.add(...(parts.length > 1 ? joined(parts) : [placed(parts[0])]));
  return flat;
}

export function disposeGroup(group: Group): void {
  disposeObject3D(group);
}


export interface GdtfFileResponse {
  success: boolean;
  data?: Uint8Array | null;
  error?: string | null;
}
