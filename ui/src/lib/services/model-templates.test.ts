import { BoxGeometry, Group, LineSegments, Mesh, MeshStandardMaterial, type Object3D } from 'three';
import { describe, expect, it } from 'vitest';
import { flattenModel } from './model-templates';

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

describe('flat models', () => {
  it('hold the root, one mesh per material and each other drawn part, all where they were', () => {
    const { model, body, lenses, outline, glass } = builtModel();
    model.position.set(5, 0, 0);
    const flat = flattenModel(model);
    expect([flat.name, flat.userData, flat.children.map((child) => child.type)]).toEqual([
      'Bar',
      { usedPlaceholderGeometry: false },
      ['LineSegments', 'Mesh', 'Mesh']
    ]);
    const [line, part, row] = flat.children as [LineSegments, Mesh, Mesh];
    expect([part.geometry, part.material, worldOf(part)]).toEqual([body.geometry, body.material, worldOf(body)]);
    expect(worldOf(line)).toEqual(worldOf(outline));
    expect([row.material, row.userData.sharedGeometry]).toEqual([glass, undefined]);
    expect(worldCorners(row)).toBe(lenses.map(worldCorners).join(','));
  });
});
