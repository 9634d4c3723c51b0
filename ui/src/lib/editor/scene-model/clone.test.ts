import { BoxGeometry, Mesh, MeshStandardMaterial } from 'three';
import { describe, expect, it } from 'vitest';
import {
  MVRFixture,
  MVRFocusPoint,
  MVRGroupObject,
  MVRLayer,
  MVRProjector,
  MVRSceneObject,
  MVRSupport,
  MVRVideoScreen,
  tintObject
} from './index';

function modelMesh(shared = false): Mesh {
  const mesh = new Mesh(new BoxGeometry(), new MeshStandardMaterial({ color: '#ffffff' }));
  if (shared) mesh.userData.sharedGeometry = true;
  return mesh;
}

function colourOf(mesh: Mesh): string {
  return `#${(mesh.material as MeshStandardMaterial).color.getHexString()}`;
}

describe('clone', () => {
  it('gives a new uuid, keeps name and transform, deep-copies userData, never copies rigging', () => {
    const fixture = new MVRFixture('Spot');
    fixture.position.set(1, 2, 3);
    fixture.userData = { kalverin: { note: 'a', nested: { n: 1 } }, bad: Number.NaN };
    fixture.rigging = { trussUuid: 't', localPosition: [0, 0, 0], localRotation: [0, 0, 0] };
    const copy = fixture.clone();
    expect(copy).toBeInstanceOf(MVRFixture);
    expect(copy.uuid).not.toBe(fixture.uuid);
    expect(copy.name).toBe('Spot');
    expect(copy.position.toArray()).toEqual([1, 2, 3]);
    expect(copy.userData).toEqual({ kalverin: { note: 'a', nested: { n: 1 } }, bad: null });
    expect(copy.userData.kalverin).not.toBe(fixture.userData.kalverin);
    expect(copy.rigging).toBeUndefined();
  });

  it('copies the fields of the kind, lists as new lists', () => {
    const fixture = MVRFixture.build({
      gdtfSpec: 'M@F.gdtf',
      gdtfMode: 'Basic',
      classing: 'class-1',
      castShadow: false,
      dmxInvertTilt: true,
      color: { x: 0.3, y: 0.3, Y: 1 },
      addresses: [{ break: 0, universe: 2, address: 17 }],
      fixturePhysical: { weight: 12, legHeight: null, power: 400, powerFactor: 0.9, connectors: ['DMX'] }
    });
    fixture.setFixtureID('12b', 0);
    const copy = fixture.clone();
    expect(copy).toMatchObject({
      gdtfSpec: 'M@F.gdtf',
      gdtfMode: 'Basic',
      classing: 'class-1',
      castShadow: false,
      dmxInvertTilt: true,
      fixtureID: '12b',
      fixtureIDNumeric: 12,
      addresses: [{ break: 0, universe: 2, address: 17 }]
    });
    copy.addresses[0].address = 99;
    copy.fixturePhysical!.connectors.push('Power');
    copy.color!.x = 0.5;
    expect(fixture.addresses[0].address).toBe(17);
    expect(fixture.fixturePhysical!.connectors).toEqual(['DMX']);
    expect(fixture.color!.x).toBe(0.3);

    const screen = new MVRVideoScreen();
    screen.addSource({ value: 'cam', linkedGeometry: 'g' });
    const projector = new MVRProjector();
    projector.addProjection('s', 'Keep');
    const support = MVRSupport.build({ chainLength: 4.5 });
    const objectCopy = MVRSceneObject.build({ materialColor: '#00ff00' }).clone();
    expect(screen.clone().sources).not.toBe(screen.sources);
    expect(screen.clone().sources).toEqual(screen.sources);
    expect(projector.clone().projections).toEqual([{ source: 's', scaleHandling: 'Keep' }]);
    expect(support.clone().chainLength).toBe(4.5);
    expect([objectCopy.materialColor, objectCopy.fixtureID, objectCopy.fixtureIDNumeric]).toEqual([
      '#00ff00',
      undefined,
      undefined
    ]);
  });

  it('a group clone holds clones of its members', () => {
    const group = new MVRGroupObject('G');
    const member = new MVRFixture('F');
    group.addChild(member);
    const copy = group.clone();
    expect(copy.children).toHaveLength(1);
    expect(copy.children[0]).toBeInstanceOf(MVRFixture);
    expect(copy.children[0].uuid).not.toBe(member.uuid);
  });

  it('a focus point clone carries exactly one helper, the copy of the source one', () => {
    const focus = new MVRFocusPoint();
    const copy = focus.clone();
    expect(copy.children.map((child) => child.type)).toEqual(['Mesh', 'LineSegments']);
    expect(copy.visualHelper).toBe(copy.children[0]);
    expect(copy.visualHelper).not.toBe(focus.visualHelper);
  });

  it('a layer clone keeps the source colour', () => {
    const layer = new MVRLayer();
    layer.userData.layerColor = '#123456';
    expect(layer.clone().userData.layerColor).toBe('#123456');
  });

  // Tinting or recolouring a clone must never recolour its source.
  it.each([
    ['owned materials', false, false],
    ['shared template materials', true, false],
    ['shared template materials already tinted', true, true]
  ])('tinting a clone leaves the source alone: %s', (_label, shared, tintFirst) => {
    const source = new MVRSceneObject();
    const mesh = modelMesh(shared);
    source.add(mesh);
    if (tintFirst) tintObject(source, '#ff0000');
    const before = colourOf(mesh);

    const copy = source.clone();
    tintObject(copy, '#0000ff');

    expect(colourOf(mesh)).toBe(before);
    expect(colourOf(copy.children[0] as Mesh)).toBe('#0000ff');
  });

  it('a shared mesh clone keeps borrowing the untinted template material until tinted', () => {
    const source = new MVRSceneObject();
    const mesh = modelMesh(true);
    source.add(mesh);
    const copy = source.clone();
    expect((copy.children[0] as Mesh).material).toBe(mesh.material);
    expect((copy.children[0] as Mesh).geometry).toBe(mesh.geometry);
  });
});
