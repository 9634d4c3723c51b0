import {
  BufferAttribute,
  Matrix4,
  type BufferGeometry,
  type Group,
  type InterleavedBufferAttribute,
  type Material,
  type Mesh,
  type Object3D
} from 'three';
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

type DrawingNode = Object3D & { geometry?: BufferGeometry; material?: Material | Material[]; isLine?: boolean; isPoints?: boolean };
type DrawingConstructor = new (geometry?: BufferGeometry, material?: Material | Material[]) => Object3D;

// A copy of a cached model that shares its geometry and materials, each node that carries
// geometry flagged so. It is what `clone` gives, without the throwaway geometry and
// material a mesh, line or point cloud is first made with.
export function copySharedModel<T extends Object3D>(model: T): T {
  const node = model as DrawingNode;
  const Made = model.constructor as DrawingConstructor;
  const takesDrawing = (node as Mesh).isMesh === true || node.isLine === true || node.isPoints === true;
  const copy = (takesDrawing ? new Made(node.geometry, node.material) : new Made()).copy(model, false) as T;
  if (node.geometry) copy.userData.sharedGeometry = true;
  for (const child of model.children) copy.add(copySharedModel(child));
  return copy;
}

// A copy of a cached template that shares its geometry and materials.
export const cloneTemplate = (template: Group) => copySharedModel(template);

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

// Parts that can become one mesh of their material: plain meshes of one material, drawn
// whole, with geometries of the same layout, not mirrored. Others answer null and stay
// parts of their own.
function mergeKey({ part, matrix }: DrawnPart): string | null {
  const mesh = part as Mesh;
  if (mesh.type !== 'Mesh' || Array.isArray(mesh.material) || matrix.determinant() < 0) return null;
  const { geometry } = mesh;
  if (Object.keys(geometry.morphAttributes).length > 0 || !drawnWhole(geometry)) return null;
  const layout: string[] = [];
  for (const [name, attribute] of Object.entries(geometry.attributes)) {
    if ((attribute as { isInterleavedBufferAttribute?: boolean }).isInterleavedBufferAttribute) return null;
    layout.push(`${name}:${layoutOf(attribute)}`);
  }
  return [mesh.material.uuid, geometry.index ? 'indexed' : 'plain', drawingKey(mesh), ...layout.sort()].join('|');
}

const drawnWhole = (geometry: BufferGeometry) => geometry.drawRange.start === 0 && geometry.drawRange.count === Infinity;

const layoutOf = (attribute: BufferAttribute | InterleavedBufferAttribute) =>
  `${attribute.itemSize}:${attribute.normalized}:${attribute.array.constructor.name}`;

// What a mesh's drawing takes from the mesh itself rather than from its material.
const drawingKey = (mesh: Mesh) =>
  [mesh.renderOrder, mesh.layers.mask, mesh.castShadow, mesh.receiveShadow, mesh.frustumCulled].join(':');

// Surfaces drawn in their depth order: joining them into one mesh would change that order.
const isSeeThrough = (material: Material) =>
  material.transparent || ((material as Material & { transmission?: number }).transmission ?? 0) > 0;

// Attributes a part may lack that read the same filled: texture coordinates, which shaders
// read as zeros where missing, vertex colours its own material does not use, and normals
// of a flat-shaded material, which shades by the faces' own.
function fillsExactly(name: string, material: Material): boolean {
  if (/^uv\d?$/.test(name)) return true;
  if (name === 'normal') return (material as Material & { flatShading?: boolean }).flatShading === true;
  return name === 'color' && !material.vertexColors;
}

function placed({ part, matrix }: DrawnPart): Object3D {
  const copy = part.clone(false);
  copy.matrix.copy(matrix);
  matrix.decompose(copy.position, copy.quaternion, copy.scale);
  copy.matrixAutoUpdate = false;
  copy.matrixWorldNeedsUpdate = true;
  return copy;
}

// A part's geometry placed in the model's frame, with the attributes the others of its
// mesh have and it lacks filled, and an index when the others have one.
function placedGeometry({ part, matrix }: DrawnPart, layout: Map<string, BufferAttribute>, indexed: boolean): BufferGeometry {
  const geometry = (part as Mesh).geometry.clone().applyMatrix4(matrix);
  const { count } = geometry.getAttribute('position');
  for (const [name, like] of layout) {
    if (geometry.hasAttribute(name)) continue;
    const Values = like.array.constructor as new (length: number) => BufferAttribute['array'];
    const filler = new BufferAttribute(new Values(count * like.itemSize), like.itemSize, like.normalized);
    if (name === 'color') filler.array.fill(1);
    geometry.setAttribute(name, filler);
  }
  if (indexed && !geometry.index) geometry.setIndex(Array.from({ length: count }, (_, i) => i));
  return geometry;
}

// One mesh in the model's frame for parts of one or more materials: their geometries placed
// and joined, one group per material; the parts themselves when they cannot be joined.
function joined(parts: DrawnPart[]): Object3D[] {
  const materials = [...new Set(parts.map(({ part }) => (part as Mesh).material as Material))];
  const ordered = [...parts].sort(
    (a, b) => materials.indexOf((a.part as Mesh).material as Material) - materials.indexOf((b.part as Mesh).material as Material)
  );
  const layout = new Map<string, BufferAttribute>();
  for (const { part } of ordered) {
    for (const [name, attribute] of Object.entries((part as Mesh).geometry.attributes)) {
      if (!layout.has(name)) layout.set(name, attribute as BufferAttribute);
    }
  }
  const indexed = ordered.some(({ part }) => (part as Mesh).geometry.index);
  const geometries = ordered.map((drawn) => placedGeometry(drawn, layout, indexed));
  const geometry = mergeGeometries(geometries, true);
  for (const copy of geometries) copy.dispose();
  if (!geometry) return parts.map(placed);
  const materialOf = ordered.map(({ part }) => materials.indexOf((part as Mesh).material as Material));
  const groups = geometry.groups.map((group) => ({ ...group, materialIndex: materialOf[group.materialIndex!] }));
  geometry.clearGroups();
  for (const { start, count, materialIndex } of groups) {
    const last = geometry.groups.at(-1);
    if (last?.materialIndex === materialIndex) last.count += count;
    else geometry.addGroup(start, count, materialIndex);
  }
  const mesh = parts[0].part.clone(false) as Mesh;
  mesh.geometry = geometry;
  mesh.material = materials.length > 1 ? materials : materials[0];
  if (materials.length === 1) geometry.clearGroups();
  mesh.userData = {};
  return [placed({ part: mesh, matrix: new Matrix4() })];
}

const JOINED = 'joined';

// The key of the mesh a joinable part goes into: see-through parts one mesh per material,
// all others of the same layout, once filled, one mesh together.
function meshKey(drawn: DrawnPart, fillable: Map<string, string>): string | null {
  const key = mergeKey(drawn);
  if (key === null) return null;
  const mesh = drawn.part as Mesh;
  const material = mesh.material as Material;
  if (isSeeThrough(material)) return key;
  const layout: string[] = [];
  for (const [name, like] of fillable) {
    const attribute = mesh.geometry.getAttribute(name);
    if (attribute) layout.push(`${name}:${layoutOf(attribute)}`);
    else if (!fillsExactly(name, material)) layout.push(`${name}:none`);
    else layout.push(`${name}:${like}`);
  }
  return [JOINED, drawingKey(mesh), ...layout.sort()].join('|');
}

// A built model as few nodes as it draws: one mesh joining the parts that can be joined (a
// group for each material), which stands for the root, one mesh for the see-through parts
// of each material, and one node for every other drawn part, each placed in the root's
// frame by its exact matrix. The groups between them, which only placed the parts, are
// left out. A model with nothing to join keeps its root. Unjoined parts share their
// geometry and materials with the model; joined geometry is the flat model's own.
export function flattenModel(model: Object3D): Object3D {
  const flat = model.clone(false);
  const parts = drawnParts(model);
  const fillable = new Map<string, string>();
  for (const drawn of parts) {
    const mesh = drawn.part as Mesh;
    if (mergeKey(drawn) === null || isSeeThrough(mesh.material as Material)) continue;
    for (const [name, attribute] of Object.entries(mesh.geometry.attributes)) {
      if (!fillable.has(name)) fillable.set(name, layoutOf(attribute));
    }
  }
  const byKey = new Map<string, DrawnPart[]>();
  for (const drawn of parts) {
    const key = meshKey(drawn, fillable);
    const same = key === null ? undefined : byKey.get(key);
    if (same) same.push(drawn);
    else if (key !== null) byKey.set(key, [drawn]);
    else flat.add(placed(drawn));
  }
  let main: Object3D | undefined;
  for (const [key, group] of byKey) {
    const meshes = group.length > 1 ? joined(group) : [placed(group[0])];
    if (!main && key.startsWith(JOINED) && group.length > 1 && meshes.length === 1) main = meshes[0];
    flat.add(...meshes);
  }
  return main ? standingFor(flat, main) : flat;
}

// The model with the mesh joining its opaque parts in the root's place: that mesh lies in
// the root's own frame, so with the root's name, data and placement, and the other parts
// under it, it draws, picks and measures as the root with its parts did.
function standingFor(root: Object3D, mesh: Object3D): Object3D {
  const others = root.children.filter((child) => child !== mesh);
  root.clear();
  mesh.name = root.name;
  mesh.userData = root.userData;
  mesh.visible = root.visible;
  mesh.position.copy(root.position);
  mesh.quaternion.copy(root.quaternion);
  mesh.scale.copy(root.scale);
  mesh.matrixAutoUpdate = root.matrixAutoUpdate;
  mesh.updateMatrix();
  if (others.length > 0) mesh.add(...others);
  return mesh;
}

export function disposeGroup(group: Group): void {
  disposeObject3D(group);
}


export interface GdtfFileResponse {
  success: boolean;
  data?: Uint8Array | null;
  error?: string | null;
}
