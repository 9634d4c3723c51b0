import { BoxGeometry, Group, LineSegments, Mesh, MeshStandardMaterial, Scene, type Object3D } from 'three';
import { describe, expect, it } from 'vitest';
import {
  MVRClass,
  MVRFixture,
  MVRFocusPoint,
  MVRGroupObject,
  MVRLayer,
  MVRSceneObject,
  applyObjectColor,
  applySceneColors,
  showTree,
  tintObject,
  type ColorSource,
  type ColoringScene
} from './index';

class FakeScene extends Scene implements ColoringScene {
  colorSource: ColorSource = 'layer';
  renderMode = 'normal';
  classes: Object3D[] = [];
  fixtureTypeColors: Record<string, string> = {};
  settings = { getFixtureTypeColor: (spec: string) => this.fixtureTypeColors[spec] };
  classManager = { getClasses: () => this.classes };
  transform = showTree(this);
  getColorSource = () => this.colorSource;
  getRenderMode = () => this.renderMode;
}

function withModel<T extends Object3D>(node: T, shared = false): T {
  const mesh = new Mesh(new BoxGeometry(), new MeshStandardMaterial({ color: '#ffffff' }));
  mesh.userData.sharedGeometry = shared;
  node.add(mesh);
  return node;
}

const colourOf = (node: Object3D, index = 0) =>
  `#${((node.children[index] as Mesh).material as MeshStandardMaterial).color.getHexString()}`;

// A layer "#ef4444" holding a fixture of spec "Spot.gdtf" with a model inside, a scene object
// and, in a group, a second fixture; one class "#00aaff" and one without a colour.
function show(source: ColorSource) {
  const scene = new FakeScene();
  scene.colorSource = source;
  const layer = new MVRLayer();
  layer.userData.layerColor = '#ef4444';
  const coloured = new MVRClass('Blue');
  coloured.userData.classColor = '#00aaff';
  const plain = new MVRClass('Plain');
  scene.classes = [coloured, plain];
  scene.fixtureTypeColors = { 'Spot.gdtf': '#aa00aa' };
  const fixture = MVRFixture.build({ gdtfSpec: 'Spot.gdtf' });
  const model = withModel(new Group());
  fixture.add(model);
  const sceneObject = withModel(new MVRSceneObject());
  const group = new MVRGroupObject();
  const grouped = withModel(MVRFixture.build({ gdtfSpec: 'Wash.gdtf' }));
  group.add(grouped);
  layer.add(fixture, sceneObject, group);
  scene.add(layer, coloured, plain);
  return { scene, layer, coloured, plain, fixture, model, sceneObject, grouped };
}

describe('object colouring', () => {
  it.each([
    { source: 'layer', classing: 'blue', fixture: '#ef4444', sceneObject: '#ef4444', grouped: '#ef4444' },
    { source: 'class', classing: 'blue', fixture: '#00aaff', sceneObject: '#00aaff', grouped: '#ef4444' },
    { source: 'class', classing: 'plain', fixture: '#ef4444', sceneObject: '#ef4444', grouped: '#ef4444' },
    { source: 'class', classing: 'missing', fixture: '#ef4444', sceneObject: '#ef4444', grouped: '#ef4444' },
    { source: 'fixtureType', classing: 'blue', fixture: '#aa00aa', sceneObject: '#ef4444', grouped: '#ef4444' }
  ] as const)('source $source, class $classing', ({ source, classing, fixture, sceneObject, grouped }) => {
    const parts = show(source);
    const uuid = { blue: parts.coloured.uuid, plain: parts.plain.uuid, missing: 'nope' }[classing];
    parts.fixture.classing = uuid;
    parts.sceneObject.classing = uuid;
    applySceneColors(parts.scene);
    expect(colourOf(parts.model)).toBe(fixture);
    expect(colourOf(parts.sceneObject)).toBe(sceneObject);
    expect(colourOf(parts.grouped)).toBe(grouped);
  });

  it('a material colour wins over every source', () => {
    for (const source of ['layer', 'class', 'fixtureType'] as const) {
      const parts = show(source);
      parts.sceneObject.materialColor = '#00ff00';
      applySceneColors(parts.scene);
      expect(colourOf(parts.sceneObject), source).toBe('#00ff00');
    }
  });

  it('an object directly under the scene, with nothing to go by, keeps its colours', () => {
    const scene = new FakeScene();
    const object = withModel(new MVRSceneObject());
    scene.add(object);
    applySceneColors(scene);
    expect(colourOf(object)).toBe('#ffffff');
  });

  it('tints the focus point sphere but not its line cross', () => {
    const { scene, layer } = show('layer');
    const focus = new MVRFocusPoint();
    layer.add(focus);
    applySceneColors(scene);
    expect(colourOf(focus)).toBe('#ef4444');
    const cross = focus.children[1] as LineSegments;
    expect((cross.material as MeshStandardMaterial).color.getHexString()).toBe('ffff00');
  });

  it('makes one tint copy for a shared mesh and leaves the template material alone', () => {
    const object = withModel(new MVRSceneObject(), true);
    const mesh = object.children[0] as Mesh;
    const template = mesh.material as MeshStandardMaterial;
    tintObject(object, '#ff0000');
    const copy = mesh.material as MeshStandardMaterial;
    tintObject(object, '#00ff00');
    expect(mesh.material).toBe(copy);
    expect(copy).not.toBe(template);
    expect([copy.userData.instanceTint, copy.color.getHexString(), template.color.getHexString()]).toEqual([
      true,
      '00ff00',
      'ffffff'
    ]);
  });

  it('tints owned materials in place', () => {
    const object = withModel(new MVRSceneObject());
    const material = (object.children[0] as Mesh).material;
    tintObject(object, '#123456');
    expect((object.children[0] as Mesh).material).toBe(material);
  });

  it('in the sketchy mode sets the emissive colour of materials under render-mode bookkeeping', () => {
    const { scene, sceneObject, fixture, model } = show('layer');
    scene.renderMode = 'sketchy';
    const marked = (model.children[0] as Mesh).material as MeshStandardMaterial;
    marked.userData._rmo = {};
    applyObjectColor(scene, fixture);
    applyObjectColor(scene, sceneObject);
    expect(marked.emissive.getHexString()).toBe('ef4444');
    expect(((sceneObject.children[0] as Mesh).material as MeshStandardMaterial).emissive.getHexString()).toBe('000000');
  });
});
