import { Matrix4, Quaternion, Vector3 } from 'three';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  LAYER_COLOR_CYCLE,
  MVRClass,
  MVRFixture,
  MVRFocusPoint,
  MVRGroupObject,
  MVRLayer,
  MVRObject,
  MVRPosition,
  MVRProjector,
  MVRSceneObject,
  MVRSupport,
  MVRTruss,
  MVRVideoScreen
} from './index';

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

const unset = undefined;
const deviceDefaults = { multipatch: unset, gdtfSpec: unset, gdtfMode: unset, customId: unset, customIdType: unset };

const kinds: { make: () => MVRObject | MVRLayer; type: string; mvrType: string; fields: object }[] = [
  { make: () => new MVRLayer(), type: 'MVRLayer', mvrType: 'Layer', fields: { castShadow: false } },
  { make: () => new MVRObject(), type: 'MVRObject', mvrType: 'Object', fields: { classing: unset } },
  { make: () => new MVRClass(), type: 'MVRClass', mvrType: 'Class', fields: {} },
  { make: () => new MVRPosition(), type: 'MVRPosition', mvrType: 'Position', fields: {} },
  { make: () => new MVRGroupObject(), type: 'MVRGroupObject', mvrType: 'GroupObject', fields: {} },
  {
    make: () => new MVRSceneObject(),
    type: 'MVRSceneObject',
    mvrType: 'SceneObject',
    fields: { ...deviceDefaults, unitNumber: unset, materialColor: unset, fixtureID: unset, fixtureIDNumeric: unset }
  },
  { make: () => new MVRFocusPoint(), type: 'MVRFocusPoint', mvrType: 'FocusPoint', fields: {} },
  {
    make: () => new MVRFixture(),
    type: 'MVRFixture',
    mvrType: 'Fixture',
    fields: {
      ...deviceDefaults,
      shortName: unset,
      focus: unset,
      dmxInvertPan: false,
      dmxInvertTilt: false,
      mvrPosition: unset,
      function: unset,
      fixtureID: '',
      fixtureIDNumeric: 0,
      unitNumber: 0,
      childPosition: unset,
      color: unset,
      addresses: [],
      fixturePhysical: unset
    }
  },
  {
    make: () => new MVRSupport(),
    type: 'MVRSupport',
    mvrType: 'Support',
    fields: { ...deviceDefaults, mvrPosition: unset, function: unset, chainLength: 0, childPosition: unset, unitNumber: unset, fixtureID: '', fixtureIDNumeric: 0 }
  },
  {
    make: () => new MVRVideoScreen(),
    type: 'MVRVideoScreen',
    mvrType: 'VideoScreen',
    fields: { ...deviceDefaults, function: unset, sources: [], unitNumber: unset, fixtureID: '', fixtureIDNumeric: 0 }
  },
  {
    make: () => new MVRProjector(),
    type: 'MVRProjector',
    mvrType: 'Projector',
    fields: { ...deviceDefaults, projections: [], unitNumber: unset, fixtureID: '', fixtureIDNumeric: 0 }
  },
  {
    make: () => new MVRTruss(),
    type: 'MVRTruss',
    mvrType: 'Truss',
    fields: { ...deviceDefaults, length: 10, shape: 'rectangular', trussSource: 'parametric', rigable: true, chords: [], chordRadius: 0, chordSpan: unset, fixtureID: '', fixtureIDNumeric: 0 }
  }
];

afterEach(() => vi.restoreAllMocks());

describe('scene-object kinds', () => {
  it.each(kinds)('$type: type, default name, uuid and fields', ({ make, type, mvrType, fields }) => {
    vi.spyOn(Date, 'now').mockReturnValue(1234);
    const node = make();
    const prefix = type === 'MVRLayer' ? 'Layer' : 'Object';
    expect(node.type).toBe(type);
    expect(node.mvrType).toBe(mvrType);
    expect(node.name).toBe(`${prefix}_1234`);
    expect(node.uuid).toMatch(UUID_V4);
    expect(node.castShadow).toBe(type !== 'MVRLayer');
    expect(node).toMatchObject(fields);
  });

  it('keeps a given name and uuid', () => {
    const fixture = new MVRFixture('Spot 1', 'fixed-uuid');
    expect([fixture.name, fixture.uuid]).toEqual(['Spot 1', 'fixed-uuid']);
  });

  it.each([
    ['MVRSceneObject', (props: Record<string, unknown>) => MVRSceneObject.build(props)],
    ['MVRFixture', (props: Record<string, unknown>) => MVRFixture.build(props)]
  ] as const)('build on %s assigns known keys, accessors included, and warns once per unknown key', (type, build) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const node = build({ gdtfSpec: 'A@B.gdtf', fixtureID: '12', classing: 'c1', bogus: 1 });
    expect([node.gdtfSpec, node.fixtureID, node.fixtureIDNumeric, node.classing]).toEqual(['A@B.gdtf', '12', 12, 'c1']);
    expect(node).not.toHaveProperty('bogus');
    expect(warn.mock.calls).toEqual([[`Property "bogus" does not exist on ${type}`]]);
  });

  it('MVRLayer.build warns with its own class name', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const layer = MVRLayer.build({ name: 'Truss', nope: true });
    expect(layer.name).toBe('Truss');
    expect(warn.mock.calls).toEqual([['Property "nope" does not exist on MVRLayer']]);
  });

  it('layers take the colour cycle in turn, the ninth wrapping to the first', () => {
    const first = LAYER_COLOR_CYCLE.indexOf(new MVRLayer().userData.layerColor);
    const colours = Array.from({ length: 9 }, () => new MVRLayer().userData.layerColor);
    const expected = Array.from({ length: 9 }, (_, i) => LAYER_COLOR_CYCLE[(first + 1 + i) % 8]);
    expect(colours).toEqual(expected);
    expect(colours[8]).toBe(colours[0]);
  });

  it('writes and reads the local matrix', () => {
    const node = new MVRFixture();
    node.position.set(1, 2, 3);
    node.updateMVRMatrix();
    expect(node.getMVRMatrix()).toBe('{1,0,0,1}{0,1,0,2}{0,0,1,3}{0,0,0,1}');

    const turned = new Matrix4().compose(
      new Vector3(0.5, 0, -2),
      new Quaternion().setFromAxisAngle(new Vector3(0, 1, 0), Math.PI / 2),
      new Vector3(2, 2, 2)
    );
    node.setMVRMatrix(turned);
    expect(node.position.toArray()).toEqual([0.5, 0, -2]);
    expect(node.scale.x).toBeCloseTo(2);
    expect(node.rotation.y).toBeCloseTo(Math.PI / 2);

    const layer = new MVRLayer();
    layer.setMVRMatrix(4, 5, 6);
    expect(layer.getMVRMatrix()).toBe('{1,0,0,4}{0,1,0,5}{0,0,1,6}{0,0,0,1}');
  });

  it('setters of the kinds', () => {
    const screen = new MVRVideoScreen();
    screen.addSource({ value: 'cam', linkedGeometry: 'a' });
    screen.addSource({ value: 'cam', linkedGeometry: 'b' });
    screen.addSource({ value: 'pc', linkedGeometry: 'c' });
    screen.removeSource('pc');
    expect(screen.sources).toEqual([{ value: 'cam', linkedGeometry: 'a' }]);

    const projector = new MVRProjector();
    projector.addProjection('s1', 'UpScale');
    projector.addProjection('s1', 'Keep');
    projector.addProjection('s2', 'Keep');
    projector.removeProjection('s1');
    expect(projector.projections).toEqual([{ source: 's2', scaleHandling: 'Keep' }]);

    const fixture = new MVRFixture();
    fixture.setGDTF('Maker@Spot.gdtf', 'Mode 1');
    fixture.setDMXInversion(true, false);
    fixture.setColor(0.3, 0.3, 1);
    expect(fixture).toMatchObject({
      gdtfSpec: 'Maker@Spot.gdtf',
      gdtfMode: 'Mode 1',
      dmxInvertPan: true,
      dmxInvertTilt: false,
      color: { x: 0.3, y: 0.3, Y: 1 }
    });
  });

  it('the focus point carries a sphere and a cross of lines; the sphere can be hidden alone', () => {
    const focus = new MVRFocusPoint();
    expect(focus.children.map((child) => child.type)).toEqual(['Mesh', 'LineSegments']);
    expect(focus.visualHelper).toBe(focus.children[0]);
    focus.setHelperVisible(false);
    expect(focus.children.map((child) => child.visible)).toEqual([false, true]);
  });

  it('records children that are scene objects, in order', () => {
    const layer = new MVRLayer('L', 'layer-1');
    const group = new MVRGroupObject('G', 'group-1');
    group.addChild(new MVRFixture('F', 'fixture-1'));
    layer.addChild(group);
    const record = layer.toMVR() as { children: { uuid: string; children: { uuid: string; position: unknown }[] }[] };
    expect(Object.keys(layer.toMVR())).toEqual(['type', 'uuid', 'name', 'matrix', 'children']);
    expect(record.children[0].uuid).toBe('group-1');
    expect(record.children[0].children.map((child) => child.uuid)).toEqual(['fixture-1']);
    expect(Object.keys(new MVRClass().toMVR())).toEqual(['type', 'uuid', 'name']);
  });

  const base = ['type', 'uuid', 'name', 'matrix', 'classing', 'castShadow'];
  const ids = ['fixtureID', 'fixtureIDNumeric', 'unitNumber'];
  it.each([
    ['MVRFocusPoint', () => new MVRFocusPoint(), base],
    ['MVRGroupObject', () => new MVRGroupObject(), [...base, 'children']],
    ['MVRSceneObject', () => new MVRSceneObject(), [...base, 'multipatch', 'gdtfSpec', 'gdtfMode', ...ids, 'customId', 'customIdType', 'children']],
    [
      'MVRFixture',
      () => new MVRFixture(),
      [...base, 'multipatch', 'gdtfSpec', 'gdtfMode', 'shortName', 'focus', 'dmxInvertPan', 'dmxInvertTilt', 'position', 'function', ...ids, 'childPosition', 'customId', 'customIdType', 'color', 'addresses', 'fixturePhysical', 'children']
    ],
    [
      'MVRTruss',
      () => new MVRTruss(),
      [...base, 'multipatch', 'position', 'function', 'gdtfSpec', 'gdtfMode', 'childPosition', ...ids, 'customIdType', 'customId', 'trussLength', 'userData', 'children']
    ],
    [
      'MVRSupport',
      () => new MVRSupport(),
      [...base, 'multipatch', 'position', 'function', 'chainLength', 'gdtfSpec', 'gdtfMode', 'childPosition', ...ids, 'customIdType', 'customId', 'children']
    ],
    ['MVRVideoScreen', () => new MVRVideoScreen(), [...base, 'multipatch', 'function', 'gdtfSpec', 'gdtfMode', 'sources', ...ids, 'customIdType', 'customId', 'children']],
    ['MVRProjector', () => new MVRProjector(), [...base, 'multipatch', 'gdtfSpec', 'gdtfMode', 'projections', ...ids, 'customIdType', 'customId', 'children']]
  ] as const)('the %s record keys, in order', (_type, make, keys) => {
    expect(Object.keys(make().toMVR())).toEqual(keys);
  });
});
