import {
  Box3,
  BoxGeometry,
  EdgesGeometry,
  Group,
  LineSegments,
  Mesh,
  MeshStandardMaterial,
  Points,
  Raycaster,
  Sprite,
  Vector3,
  type BufferGeometry,
  type Material,
  type Object3D
} from 'three';
import { describe, expect, it } from 'vitest';
import { copySharedModel, flattenModel, markSharedGeometry } from './model-templates';

// A built model as the fixture-type builder nests it: node groups, scaled wrappers, parts;
// a row of three lenses of one material, a body, an outline and a hidden part.
function builtModel() {
  const model = new Group();
  model.name = 'Bar';
  model.userData.usedPlaceholderGeometry = false;
  const base = new Group();
  base.position.set(0, 0.2, 0);
  const wrapper = new Group();
  wrapper.scale.set(2, 0.5, 1);
  const loaded = new Group();
  loaded.rotation.set(0.3, 0.7, 0);
  const body = new Mesh(new BoxGeometry(1, 0.2, 0.2), new MeshStandardMaterial());
  body.position.set(0.1, 0, 0.4);
  const lensGeometry = new BoxGeometry(0.05, 0.01, 0.05);
  const glass = new MeshStandardMaterial();
  const lenses = [-0.3, 0, 0.3].map((x) => {
    const lens = new Mesh(lensGeometry, glass);
    lens.userData.sharedGeometry = true;
    lens.position.set(x, -0.1, 0);
    return lens;
  });
  const outline = new LineSegments();
  const hidden = new Group();
  hidden.visible = false;
  hidden.add(new Mesh(new BoxGeometry()));
  loaded.add(body, ...lenses, outline);
  wrapper.add(loaded);
  base.add(wrapper, hidden);
  model.add(base);
  return { model, body, lenses, outline, glass };
}

const round = (values: ArrayLike<number>) => Array.from(values, (n) => Math.round(n * 1e6) / 1e6 + 0);
const worldOf = (node: Object3D) => {
  node.updateWorldMatrix(true, false);
  return round(node.matrixWorld.elements);
};
// The corners of a mesh's box in world space.
const worldCorners = (mesh: Mesh) => {
  mesh.updateWorldMatrix(true, false);
  const position = mesh.geometry.getAttribute('position').clone().applyMatrix4(mesh.matrixWorld);
  return round(position.array).join(',');
};

// Hits of a grid of rays through the model's box along each axis: ray, distance, point and
// the material drawn there.
function hitsThrough(model: Object3D, box: Box3): number[][] {
  const raycaster = new Raycaster();
  const hits: number[][] = [];
  let ray = 0;
  const size = box.getSize(new Vector3());
  for (const axis of [0, 1, 2]) {
    const [u, v] = [0, 1, 2].filter((other) => other !== axis);
    for (let i = 1; i < 24; i++) {
      for (let j = 1; j < 24; j++) {
        const origin = box.min.clone();
        origin.setComponent(axis, box.min.getComponent(axis) - 1);
        origin.setComponent(u, box.min.getComponent(u) + (size.getComponent(u) * i) / 24);
        origin.setComponent(v, box.min.getComponent(v) + (size.getComponent(v) * j) / 24);
        const direction = new Vector3().setComponent(axis, 1);
        raycaster.set(origin, direction);
        ray += 1;
        for (const hit of raycaster.intersectObject(model, true)) {
          const { material } = hit.object as Mesh;
          const drawn = Array.isArray(material) ? material[hit.face!.materialIndex] : material;
          if ((hit.object as Mesh).isMesh) hits.push([ray, hit.distance, ...hit.point.toArray(), MATERIALS.indexOf(drawn)]);
        }
      }
    }
  }
  return hits.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
}

// Equal up to the float precision geometry is stored in.
function expectClose(actual: number[][], expected: number[][]) {
  expect(actual.length).toBe(expected.length);
  actual.forEach((values, row) => values.forEach((value, i) => expect(value).toBeCloseTo(expected[row][i], 5)));
}

const named = (name: string, options: ConstructorParameters<typeof MeshStandardMaterial>[0] = {}) =>
  Object.assign(new MeshStandardMaterial(options), { name });
const steel = named('steel');
const lens = named('lens');
const paint = named('paint');
const flat = named('flat', { flatShading: true });
const glass = named('glass', { transparent: true, opacity: 0.5 });
const smoke = named('smoke', { transparent: true, opacity: 0.2 });
const MATERIALS: Material[] = [steel, lens, paint, flat, glass, smoke];

// A part at x along the row, turned a little so that the joined geometry is truly placed.
function part(material: MeshStandardMaterial, x: number, geometry: BufferGeometry = new BoxGeometry(0.2, 0.3, 0.4)) {
  const mesh = new Mesh(geometry, material);
  mesh.position.set(x, 0.1 * x, 0);
  mesh.rotation.set(0.2 * x, 0.4, 0);
  return mesh;
}
const withoutUv = () => {
  const geometry = new BoxGeometry(0.3, 0.2, 0.2);
  geometry.deleteAttribute('uv');
  return geometry;
};
const withoutNormals = () => {
  const geometry = new BoxGeometry(0.3, 0.2, 0.2);
  geometry.deleteAttribute('normal');
  return geometry;
};
function mirrored(material: MeshStandardMaterial, x: number) {
  const mesh = part(material, x);
  mesh.scale.set(-1, 1, 1);
  return mesh;
}
function outline(x: number) {
  const line = new LineSegments(new EdgesGeometry(new BoxGeometry(0.2, 0.2, 0.2)));
  line.position.x = x;
  return line;
}

// Each child of a flat model: its type and its materials' names, a joined mesh's groups
// in order.
function described(node: Object3D): string {
  const mesh = node as Mesh;
  const materials = Array.isArray(mesh.material) ? mesh.material : mesh.material ? [mesh.material] : [];
  const groups = Array.isArray(mesh.material) ? mesh.geometry.groups.map((group) => group.materialIndex).join('') : '';
  return `${node.type}[${materials.map((material) => material.name || material.type).join(',')}]${groups}`;
}

describe('flat models', () => {
  it('are the mesh joining the parts in the root\'s place, with the root\'s name and data, and each other drawn part under it', () => {
    const { model, body, outline, glass } = builtModel();
    model.position.set(5, 0, 0);
    const flat = flattenModel(model) as Mesh;
    expect([flat.type, flat.name, flat.userData, flat.children.map((child) => child.type)]).toEqual([
      'Mesh',
      'Bar',
      { usedPlaceholderGeometry: false },
      ['LineSegments']
    ]);
    expect(worldOf(flat)).toEqual(worldOf(model));
    expect(worldOf(flat.children[0])).toEqual(worldOf(outline));
    expect(flat.material).toEqual([body.material, glass]);
    expect(flat.geometry).not.toBe(body.geometry);
  });

  // Parts of a model (in a row under one turned group), the flat model and its children.
  it.each([
    ['opaque parts of three materials join, a group per material', () => [part(steel, 0), part(lens, 1), part(steel, 2), part(paint, 3)], 'Mesh[steel,lens,paint]012', []],
    ['one material joins without groups', () => [part(steel, 0), part(steel, 1)], 'Mesh[steel]', []],
    ['a part without texture coordinates joins the others', () => [part(steel, 0), part(lens, 1, withoutUv())], 'Mesh[steel,lens]01', []],
    ['a part drawn from plain triangles joins indexed ones', () => [part(steel, 0), part(lens, 1, new BoxGeometry().toNonIndexed())], 'Mesh[steel,lens]01', []],
    ['a flat-shaded part without normals joins the others', () => [part(steel, 0), part(flat, 1, withoutNormals())], 'Mesh[steel,flat]01', []],
    ['a smooth part without normals stays apart', () => [part(steel, 0), part(lens, 1), part(paint, 2, withoutNormals())], 'Mesh[steel,lens]01', ['Mesh[paint]']],
    ['see-through parts keep a mesh per material', () => [part(glass, 0), part(steel, 1), part(smoke, 2), part(glass, 3), part(lens, 4)], 'Mesh[steel,lens]01', ['Mesh[glass]', 'Mesh[smoke]']],
    ['a mirrored part stays apart', () => [part(steel, 0), mirrored(lens, 1), part(lens, 2)], 'Mesh[steel,lens]01', ['Mesh[lens]']],
    ['lines stay apart', () => [outline(0), part(steel, 1), outline(2), part(lens, 3)], 'Mesh[steel,lens]01', ['LineSegments[LineBasicMaterial]', 'LineSegments[LineBasicMaterial]']],
    ['a lone part keeps the root', () => [part(steel, 0), outline(1)], 'Group[]', ['LineSegments[LineBasicMaterial]', 'Mesh[steel]']]
  ])('%s', (_, parts, root, children) => {
    const model = new Group();
    const turned = new Group();
    turned.rotation.set(0.3, 0.5, 0.1);
    turned.scale.set(1.5, 1, 0.5);
    turned.add(...parts());
    model.add(turned);
    model.updateMatrixWorld(true);
    const flat = flattenModel(model);
    flat.updateMatrixWorld(true);
    expect([described(flat), flat.children.map(described).sort()]).toEqual([root, [...children].sort()]);
    const box = new Box3().setFromObject(model, true);
    const flatBox = new Box3().setFromObject(flat, true);
    expectClose([[...flatBox.min.toArray(), ...flatBox.max.toArray()]], [[...box.min.toArray(), ...box.max.toArray()]]);
    const hits = hitsThrough(model, box);
    expect(hits.length).toBeGreaterThan(40);
    expectClose(hitsThrough(flat, box), hits);
  });
});

// Each node of a tree, depth first: what a copy takes from it, and what it shares.
function nodesOf(root: Object3D): unknown[] {
  const nodes: unknown[] = [];
  root.traverse((node) => {
    const { geometry, material, morphTargetInfluences } = node as Mesh;
    const { name, type, visible, userData, position, quaternion, scale, renderOrder, parent } = node;
    nodes.push({ name, type, visible, userData, renderOrder, morphTargetInfluences, geometry, material, parent: parent?.name });
    nodes.push([...position.toArray(), ...quaternion.toArray(), ...scale.toArray()]);
  });
  return nodes;
}

describe('shared copies of a model', () => {
  it('are its clone with every node that carries geometry flagged as sharing it', () => {
    const { model } = builtModel();
    const morphed = new Mesh(new BoxGeometry(), [steel, lens]);
    morphed.geometry.morphAttributes.position = [morphed.geometry.getAttribute('position').clone()];
    morphed.updateMorphTargets();
    morphed.morphTargetInfluences![0] = 0.5;
    morphed.name = 'morphed';
    const points = new Points(new BoxGeometry(), named('dots'));
    const sprite = new Sprite();
    sprite.userData.kept = { deep: [1, 2] };
    model.children[0].add(morphed, points, sprite);
    model.position.set(1, 2, 3);
    const copy = copySharedModel(model);
    expect(nodesOf(copy)).toEqual(nodesOf(markSharedGeometry(model.clone())));
    // Its own nodes and material lists, holding the model's geometry and materials.
    expect(copy.children[0]).not.toBe(model.children[0]);
    expect((copy.getObjectByName('morphed') as Mesh).material).not.toBe(morphed.material);
  });
});
