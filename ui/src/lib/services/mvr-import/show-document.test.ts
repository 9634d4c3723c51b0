import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flattenSingleChildGroups } from './group-flattening';
import { importResult } from './import-result.testing';
import type { ImportedObject } from './records';
import { buildShowDocument } from './show-document';

const IDENTITY = '{1,0,0}{0,1,0}{0,0,1}{0,0,0}';
const at = (x: number, y: number, z: number) => `{1,0,0}{0,1,0}{0,0,1}{${x},${y},${z}}`;

function object(type: string, id: string, parentId: string | null, extra: Partial<ImportedObject> = {}): ImportedObject {
  return { id, parentId, name: id, type, matrix: IDENTITY, fixtureIdNumeric: 0, addresses: [], geometries: [], ...extra };
}

const GDTF = '/home/u/plans/KALVERIN_data/fixture library/gdtf-files';
const MODELS = '/home/u/plans/KALVERIN_data/3d files';
const NOW = new Date('2026-03-01T10:00:00.000Z');
const warnings = () => vi.mocked(console.warn).mock.calls.map((call) => call.join(' '));

beforeEach(() => void vi.spyOn(console, 'warn').mockImplementation(() => {}));
afterEach(() => vi.restoreAllMocks());

describe('group flattening', () => {
  const shape = (objects: ImportedObject[]) => objects.map(({ id, parentId, name, matrix }) => ({ id, parentId, name, matrix }));

  it('dissolves a group around one real object, dropping its empty scene objects', () => {
    const flat = flattenSingleChildGroups([
      object('MVRLayer', 'layer', null),
      object('MVRGroupObject', 'group', 'layer', { name: 'Front wash', matrix: at(1000, 0, 0) }),
      object('MVRSceneObject', 'empty1', 'group'),
      object('MVRFixture', 'spot', 'group', { name: ' ', matrix: at(0, 500, 0) }),
      object('MVRSceneObject', 'empty2', 'group', { geometryFile: '  ' })
    ]);
    expect(shape(flat)).toEqual([
      { id: 'layer', parentId: null, name: 'layer', matrix: IDENTITY },
      { id: 'spot', parentId: 'layer', name: 'Front wash', matrix: '{1,0,0}{0,1,0}{0,0,1}{1000,500,0}' }
    ]);
  });

  it('keeps a group or an empty scene object that keeps elements of the file', () => {
    const kept = [{ name: 'Connections', xml: '<Connections/>' }];
    const flat = flattenSingleChildGroups([
      object('MVRGroupObject', 'keeping', null, { kept }),
      object('MVRFixture', 'a', 'keeping'),
      object('MVRGroupObject', 'plain', null),
      object('MVRFixture', 'b', 'plain'),
      object('MVRSceneObject', 'linked', 'plain', { kept })
    ]);
    expect(flat.map(({ id }) => id)).toEqual(['keeping', 'a', 'plain', 'b', 'linked']);
  });

  it('keeps groups of two and collapses chains of single-child groups', () => {
    const flat = flattenSingleChildGroups([
      object('MVRGroupObject', 'outer', null, { matrix: at(1, 0, 0) }),
      object('MVRGroupObject', 'inner', 'outer', { matrix: at(0, 2, 0) }),
      object('MVRTruss', 'truss', 'inner', { matrix: at(0, 0, 3) }),
      object('MVRGroupObject', 'pair', null),
      object('MVRFixture', 'a', 'pair'),
      object('MVRFixture', 'b', 'pair'),
      object('MVRGroupObject', 'holder', null),
      object('MVRSceneObject', 'withModel', 'holder', { geometryFile: 'riser.3ds' }),
      object('MVRSceneObject', 'parent', 'holder'),
      object('MVRFixture', 'child', 'parent')
    ]);
    expect(shape(flat)).toEqual([
      { id: 'truss', parentId: null, name: 'truss', matrix: '{1,0,0}{0,1,0}{0,0,1}{1,2,3}' },
      ...shape([object('MVRGroupObject', 'pair', null), object('MVRFixture', 'a', 'pair'), object('MVRFixture', 'b', 'pair')]),
      ...shape([
        object('MVRGroupObject', 'holder', null),
        object('MVRSceneObject', 'withModel', 'holder', { geometryFile: 'riser.3ds' }),
        object('MVRSceneObject', 'parent', 'holder'),
        object('MVRFixture', 'child', 'parent')
      ])
    ]);
  });
});

describe('imported show document', () => {
  it('builds object records in metres with Y up and the fixture types of the scene', () => {
    const document = buildShowDocument(
      importResult(
        [
          object('MVRLayer', 'layer', null, { name: 'Stage' }),
          object('MVRFixture', 'f1', 'layer', {
            name: 'Spot 1',
            matrix: at(1000, 2000, 3000),
            gdtfSpec: ' Maker@Beam 7.gdtf ',
            gdtfMode: 'Standard',
            fixtureId: '101',
            fixtureIdNumeric: 101,
            addresses: [{ universe: 1, address: 17, breakId: 0 }],
            classing: 'class-1',
            unitNumber: 3,
            focusUuid: 'focus-1',
            positionUuid: 'pos-1',
            color: { x: 0.3, y: 0.3, Y: 100 },
            dmxInvertPan: true,
            customId: 9,
            function: 'Spot',
            multipatch: 'f0',
            castShadow: false,
            customIdType: 2,
            childPosition: 'Yoke'
          }),
          object('MVRSupport', 's1', 'layer', { chainLength: 2500 }),
          object('MVRVideoScreen', 'v1', 'layer', { sources: [{ value: 'Camera 1', linkedGeometry: 'Screen' }] }),
          object('MVRFixture', 'f2', 'layer', { gdtfSpec: 'Maker@Beam 7.gdtf' }),
          object('MVRFixture', 'f3', 'layer', { gdtfSpec: 'Spot.GDTF' }),
          object('MVRFixture', 'f4', 'layer', { gdtfSpec: '../../secret.gdtf' }),
          object('MVRFixture', 'f5', 'layer', { gdtfSpec: '  ' }),
          object('MVRFixture', 'f1', 'layer', { name: 'Duplicate' })
        ],
        { positions: [{ uuid: 'pos-1', name: 'FOH' }] }
      ),
      'Festival',
      { gdtfOutputDir: GDTF, modelsOutputDir: MODELS },
      { 'Maker@Beam 7.gdtf': `${GDTF}/Maker@Beam 7.gdtf` },
      NOW
    );
    expect(document).toMatchObject({ name: 'Festival', version: '1.0', createdAt: NOW.toISOString(), modifiedAt: NOW.toISOString() });
    expect(document.positions).toEqual([{ uuid: 'pos-1', name: 'FOH' }]);
    expect(document.objects.map((record) => record.id)).toEqual(['layer', 'f1', 's1', 'v1', 'f2', 'f3', 'f4', 'f5']);
    const spot = document.objects[1];
    expect(spot).toEqual({
      id: 'f1',
      parentId: 'layer',
      name: 'Spot 1',
      type: 'MVRFixture',
      position: [1, 3, -2],
      rotation: [0, 0, 0],
      scale: [1, 1, 1],
      userData: {},
      classing: 'class-1',
      castShadow: false,
      gdtfSpec: ' Maker@Beam 7.gdtf ',
      gdtfMode: 'Standard',
      fixtureID: '101',
      fixtureIDNumeric: 101,
      addresses: [{ universe: 1, address: 17, break: 0 }],
      unitNumber: 3,
      focus: 'focus-1',
      mvrPosition: 'pos-1',
      color: { x: 0.3, y: 0.3, Y: 100 },
      dmxInvertPan: true,
      dmxInvertTilt: false,
      function: 'Spot',
      multipatch: 'f0',
      customId: 9,
      customIdType: 2,
      childPosition: 'Yoke'
    });
    expect(document.objects[2]).toMatchObject({ chainLength: 2.5, castShadow: true });
    expect(document.objects[3].sources).toEqual([{ value: 'Camera 1', linkedGeometry: 'Screen' }]);
    const fixtures = document.gdtfFixtures!.map(({ id, filePath, fixtureData }) => [id, filePath, fixtureData]);
    expect(fixtures).toEqual([
      ['f1', `${GDTF}/Maker@Beam 7.gdtf`, { manufacturer: 'Maker', name: 'Beam 7', modes: [] }],
      ['f2', `${GDTF}/Maker@Beam 7.gdtf`, { manufacturer: 'Maker', name: 'Beam 7', modes: [] }],
      ['f3', `${GDTF}/Spot.GDTF`, { manufacturer: 'Spot', name: 'Spot', modes: [] }]
    ]);
    expect(document.gdtfFixtures![0]).toMatchObject({
      modeIndex: 0,
      mvrParentId: 'f1',
      transform: { position: [0, 0, 0], rotation: [0, 0, 0], scale: [1, 1, 1] },
      attachment: { type: 'ground' }
    });
    expect(warnings()).toEqual([
      '[mvrImport] GDTFSpec did not resolve to an extracted file: "Spot.GDTF"',
      '[mvrImport] GDTFSpec is not a file name, fixture keeps its placeholder: "../../secret.gdtf"'
    ]);
  });

  it('leaves out fixture types without a GDTF folder, and positions when there are none', () => {
    const document = buildShowDocument(importResult([object('MVRFixture', 'f1', null, { gdtfSpec: 'A@B.gdtf' })]), 'Show', {}, {}, NOW);
    expect(Object.keys(document)).toEqual(['name', 'version', 'createdAt', 'modifiedAt', 'objects']);
  });

  it.each([
    ['one instance at the identity', [{ fileName: 'models\\Riser.GLB', matrix: IDENTITY, instanceKey: 'k1' }], 'sets/Riser.GLB', { geometry: { kind: 'import', relativePath: 'Riser.GLB', format: 'glb' } }],
    ['a file without extension', [], 'riser', { geometry: { kind: 'import', relativePath: 'riser', format: '3ds' } }],
    ['an unknown extension', [], 'riser.max', { geometry: { kind: 'import', relativePath: 'riser.max', format: '3ds' } }],
    ['no geometry at all', [], undefined, {}],
    [
      'one moved instance',
      [{ fileName: 'a/b/deck.3ds', matrix: at(0, 0, 1000), instanceKey: 'k1', sourceSymbolUuid: 'sym', sourceSymdefUuid: '' }],
      undefined,
      {
        geometries: [
          {
            kind: 'import',
            relativePath: 'deck.3ds',
            format: '3ds',
            position: [0, 1, 0],
            rotation: [0, 0, 0],
            scale: [1, 1, 1],
            matrix: [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1],
            instanceKey: 'k1',
            sourceSymbolUuid: 'sym'
          }
        ]
      }
    ],
    [
      'two instances, one of them unreadable',
      [
        { fileName: 'deck.3ds', matrix: IDENTITY, instanceKey: '' },
        { fileName: 'leg.obj', matrix: '{1,0,0}', instanceKey: 'k2' }
      ],
      'deck.3ds',
      {
        geometries: [
          { kind: 'import', relativePath: 'deck.3ds', format: '3ds', position: [0, 0, 0], rotation: [0, 0, 0], scale: [1, 1, 1], matrix: [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1] },
          { kind: 'import', relativePath: 'leg.obj', format: 'obj', position: [0, 0, 0], rotation: [0, 0, 0], scale: [1, 1, 1], instanceKey: 'k2' }
        ]
      }
    ]
  ])('gives a scene object with %s its geometry records', (_, geometries, geometryFile, userData) => {
    const objects = [object('MVRSceneObject', 'riser', null, { geometries, geometryFile, geometrySourceName: 'Symbol 1' })];
    const [record] = buildShowDocument(importResult(objects), 'Show', { modelsOutputDir: MODELS }, {}, NOW).objects;
    expect(record.userData).toEqual({ ...userData, geometrySourceName: 'Symbol 1' });
  });

  it('gives no geometry records without a models folder, nor to other kinds', () => {
    const geometryFile = 'riser.3ds';
    const noFolder = buildShowDocument(importResult([object('MVRTruss', 't', null, { geometryFile })]), 'Show', {}, {}, NOW);
    const fixture = buildShowDocument(importResult([object('MVRFixture', 'f', null, { geometryFile })]), 'Show', { modelsOutputDir: MODELS }, {}, NOW);
    expect([noFolder.objects[0].userData, fixture.objects[0].userData]).toEqual([{}, {}]);
  });

  it.each(['MVRSceneObject', 'MVRTruss', 'MVRSupport', 'MVRVideoScreen', 'MVRProjector', 'MVRFocusPoint'])(
    'keeps the model file of a %s',
    (type) => {
      const objects = [object(type, 'o', null, { geometryFile: 'models/body.glb', geometries: [{ fileName: 'models/body.glb', matrix: IDENTITY, instanceKey: 'k' }] })];
      const [record] = buildShowDocument(importResult(objects), 'Show', { modelsOutputDir: MODELS }, {}, NOW).objects;
      expect(record.userData).toEqual({ geometry: { kind: 'import', relativePath: 'body.glb', format: 'glb' } });
    }
  );

  it('keeps what the show does not model with its object and the scene, and the type of a video source', () => {
    const gobo = { name: 'Gobo', xml: '<Gobo rotation="5">star.png</Gobo>', members: [{ name: 'star.png', file: 'star.png' }] };
    const mapping = { name: 'MappingDefinition', xml: '<MappingDefinition uuid="m" name="Map"/>', members: [] };
    const objects = [
      object('MVRFixture', 'f', null, { kept: [gobo] }),
      object('MVRVideoScreen', 'v', null, { sources: [{ value: 'Cam', linkedGeometry: 'Screen', type: 'CaptureDevice' }] }),
      object('MVRTruss', 't', null, { kept: [] })
    ];
    const document = buildShowDocument(importResult(objects, { kept: [mapping] }), 'Show', {}, {}, NOW);
    expect(document.objects.map((record) => record.mvrKept)).toEqual([[gobo], undefined, undefined]);
    expect(document.objects[1].sources).toEqual([{ value: 'Cam', linkedGeometry: 'Screen', type: 'CaptureDevice' }]);
    expect(document.mvrKept).toEqual([mapping]);
  });

  const truss = { trussShape: 'triangular', trussSection: { width: 0.22, height: 0.22 }, length: 12, trussSource: 'parametric' };
  const box = { kind: 'primitive', primitive: 'box', params: { width: 2, height: 1, depth: 1 } };
  const ruler = { isRuler: true, length: 4, tickSpacing: 1 };
  it.each([
    ['a drawn truss gets its shape, section and length', 'MVRTruss', { kalverin: truss }, undefined, { kalverin: truss }],
    ['a truss whose file holds a model keeps the model', 'MVRTruss', { kalverin: truss }, 'truss.glb', { geometry: { kind: 'import', relativePath: 'truss.glb', format: 'glb' } }],
    ['a truss record without a length is not used', 'MVRTruss', { kalverin: { ...truss, length: '12' } }, undefined, {}],
    ['a primitive gets its shape and parameters', 'MVRSceneObject', { geometry: box }, undefined, { geometry: box }],
    ['a ruler gets its record', 'MVRSceneObject', { kalverin: ruler }, undefined, { kalverin: ruler }],
    ['another kind takes nothing', 'MVRFixture', { kalverin: truss, geometry: box }, undefined, {}],
    ['a record that is not a JSON object is not used', 'MVRTruss', [truss], undefined, {}]
  ])('rebuilds what our own data holds: %s', (_, type, drawn, geometryFile, userData) => {
    const objects = [object(type, 'o', null, { drawnRecord: JSON.stringify(drawn), geometryFile })];
    const [record] = buildShowDocument(importResult(objects), 'Show', { modelsOutputDir: MODELS }, {}, NOW).objects;
    expect(record.userData).toEqual(userData);
  });

  it('gives a layer the colour our own data holds, and a layer of another program none', () => {
    const objects = [
      object('MVRLayer', 'ours', null, { layerColor: '#22C55E' }),
      object('MVRLayer', 'theirs', null),
      object('MVRLayer', 'odd', null, { layerColor: 'red; background: url(x)' }),
      object('MVRGroupObject', 'group', 'ours', { layerColor: '#ef4444' })
    ];
    const document = buildShowDocument(importResult(objects), 'Show', {}, {}, NOW);
    expect(document.objects.map((record) => record.userData)).toEqual([{ layerColor: '#22C55E' }, {}, {}, {}]);
    expect(warnings()).toEqual(['[mvrImport] the colour of layer "odd" is not a colour — not used: red; background: url(x)']);
  });

  it('keeps with each model the files it names that the import put into the models folder', () => {
    const named = [
      { name: 'Texture-1.png', file: 'Texture-1-2.png' },
      { name: 'tex/wood.png', file: '../wood.png' }
    ];
    const instance = { fileName: 'carpet.glb', matrix: IDENTITY, instanceKey: 'k', namedFiles: named };
    const moved = { ...instance, matrix: '{1,0,0,0}{0,1,0,0}{0,0,1,0}{1000,0,0,1}' };
    const objects = [
      object('MVRSceneObject', 'one', null, { geometryFile: 'carpet.glb', geometries: [instance] }),
      object('MVRSceneObject', 'two', null, { geometryFile: 'carpet.glb', geometries: [instance, moved] })
    ];
    const [one, two] = buildShowDocument(importResult(objects), 'Show', { modelsOutputDir: MODELS }, {}, NOW).objects;
    const kept = [{ name: 'Texture-1.png', file: 'Texture-1-2.png' }];
    expect(one.userData.geometry).toEqual({ kind: 'import', relativePath: 'carpet.glb', format: 'glb', namedFiles: kept });
    expect((two.userData.geometries as { namedFiles: unknown }[]).map((part) => part.namedFiles)).toEqual([kept, kept]);
  });

  it('places an object whose matrix is not made of numbers at the origin, with a warning', () => {
    const objects = [object('MVRTruss', 't', null, { name: 'Truss 1', matrix: '{1,0,0}{0,1,0}{0,0,1}{abc,0,0}' })];
    const [record] = buildShowDocument(importResult(objects), 'Show', {}, {}, NOW).objects;
    expect([record.position, record.rotation, record.scale]).toEqual([[0, 0, 0], [0, 0, 0], [1, 1, 1]]);
    expect(warnings()).toEqual(['[mvrImport] matrix of "Truss 1" gives no usable transform — using the identity: {1,0,0}{0,1,0}{0,0,1}{abc,0,0}']);
  });
});
