import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Group, Matrix4, Scene } from 'three';
import { installShellDouble, type ShellDouble } from '$lib/shell/testing';
import {
  MVRClass,
  MVRFocusPoint,
  MVRGroupObject,
  MVRLayer,
  MVRPosition,
  MVRProjector,
  MVRSceneObject,
  MVRSupport,
  MVRTruss,
  MVRVideoScreen,
  showTree
} from '$lib/editor/scene-model';
import { makeFixture } from '$lib/editor/testing/fixtures';
import { memoryStorage } from '../test-support';
import { exportOpenShow, notWrittenText } from './editor-export';
import { buildShowData, exportSceneToMvr, proposedMvrFileName, type ExportableScene } from './export';
import { formatMvrNumber, toMvrMatrixText } from './matrix';
import type { ExportMvrResult, MvrData } from './records';

const OPTIONS = { gdtfDir: '/d/gdtf', mvrDir: '/d/mvr', files3dDir: '/d/3d' };

function show() {
  const scene = new Scene();
  const view = showTree(scene);
  const exportable = Object.assign(scene, { transform: view, keptRecords: { mvrElements: [] } }) as ExportableScene;
  const layer = new MVRLayer('Main');
  scene.add(layer);
  return { scene: exportable, view, layer };
}

function modelOf(path: string): Group {
  const model = new Group();
  model.userData = { isGDTFFixture: true, gdtfFilePath: path };
  return model;
}

let shell: ShellDouble | undefined;
afterEach(() => {
  shell?.uninstall();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('MVR matrix text', () => {
  it('turns scene metres with Y up into MVR millimetres with Z up', () => {
    expect(toMvrMatrixText(new Matrix4().makeTranslation(1, 2, 3))).toBe('{1,0,0}{0,1,0}{0,0,1}{1000,-3000,2000}');
    // A quarter turn about the scene's vertical axis is one about MVR's Z.
    expect(toMvrMatrixText(new Matrix4().makeRotationY(Math.PI / 2))).toBe('{0,1,0}{-1,0,0}{0,0,1}{0,0,0}');
  });

  it.each([
    [0.1234564, '0.123456'],
    [-0.0000004, '0'],
    [2.5, '2.5'],
    [1e-7, '0'],
    [-3000, '-3000'],
    [2e21, '2000000000000000000000'],
    [-1.5e22, '-15000000000000000000000'],
    [Number.NaN, 'NaN']
  ])('writes %f as %s', (value, text) => expect(formatMvrNumber(value)).toBe(text));
});

describe('proposedMvrFileName', () => {
  it.each([
    ['My Show 2', 'my_show_2.mvr'],
    ['Été', 't.mvr'],
    ['', 'show.mvr'],
    [undefined, 'show.mvr'],
    ['%%%', '.mvr']
  ])('%s gives %s', (name, file) => expect(proposedMvrFileName(name)).toBe(file));
});

describe('buildShowData', () => {
  beforeEach(() => void vi.spyOn(console, 'log').mockImplementation(() => {}));

  it('writes a fixture with every key the editor knows, its position, class and fixture type', () => {
    const { scene, layer } = show();
    const position = new MVRPosition('FOH bridge');
    const klass = new MVRClass('Spots');
    scene.add(position, klass);
    const fixture = makeFixture({ name: 'Spot 1', spec: 'Maker@Spot.gdtf', mode: 'Std', at: [2, 17], id: 101 });
    fixture.mvrPosition = position.uuid;
    fixture.focus = 'focus-1';
    fixture.setColor(0.3, 0.3, 100);
    fixture.classing = klass.uuid;
    Object.assign(fixture, { function: 'Key', childPosition: 'Yoke', multipatch: 'parent-1', customId: 4, customIdType: 2 });
    fixture.setDMXInversion(true, false);
    fixture.castShadow = false;
    layer.add(fixture);
    const { show: data, filesToEmbed, notWritten } = buildShowData(scene, 'Show', OPTIONS);
    const record = data.objects[0].children[0];
    expect(record).toEqual({
      type: 'MVRFixture',
      uuid: fixture.uuid,
      name: 'Spot 1',
      matrix: '{1,0,0}{0,1,0}{0,0,1}{0,0,0}',
      children: [],
      classing: klass.uuid,
      gdtfSpec: 'Maker@Spot.gdtf',
      gdtfMode: 'Std',
      fixtureID: '101',
      fixtureIDNumeric: 101,
      addresses: [{ universe: 2, address: 17, breakId: 0 }],
      unitNumber: 0,
      focus: 'focus-1',
      mvrPosition: position.uuid,
      color: { x: 0.3, y: 0.3, Y: 100 },
      dmxInvertPan: true,
      dmxInvertTilt: false,
      function: 'Key',
      childPosition: 'Yoke',
      multipatch: 'parent-1',
      customId: 4,
      customIdType: 2,
      castShadow: false
    });
    expect(data.positions).toEqual([{ uuid: position.uuid, name: 'FOH bridge' }]);
    expect(data.classes).toEqual([{ uuid: klass.uuid, name: 'Spots' }]);
    expect(filesToEmbed).toEqual([{ archiveName: 'Maker@Spot.gdtf', sourcePath: '/d/gdtf/Maker@Spot.gdtf' }]);
    expect(notWritten).toEqual([]);
  });

  it('writes the fields of every other kind, in millimetres where MVR measures', () => {
    const { scene, layer } = show();
    const truss = new MVRTruss('Truss');
    Object.assign(truss, { mvrPosition: 'pos', function: 'Flown', childPosition: 'Top', gdtfSpec: 'M@T.gdtf', customId: 3 });
    truss.trussSource = 'mvr-geometry';
    truss.userData.geometry = { kind: 'import', relativePath: 'truss.glb', format: 'glb' };
    const support = new MVRSupport('Motor');
    support.setChainLength(2.5);
    support.setFixtureID('M1', 0);
    const screen = new MVRVideoScreen('Wall');
    screen.function = 'IMAG';
    screen.addSource({ value: 'Camera 1', linkedGeometry: 'Screen' });
    const projector = new MVRProjector('Beamer');
    projector.addProjection('show.mp4', 'ScaleKeepRatio');
    projector.addProjection('logo.png', '');
    const riser = new MVRSceneObject('Riser');
    Object.assign(riser, { gdtfSpec: 'M@Riser.gdtf', unitNumber: 5 });
    const group = new MVRGroupObject('Floor');
    group.classing = 'class-1';
    layer.add(truss, support, screen, projector, riser, group);
    const [t, s, v, p, r, g] = buildShowData(scene, '', OPTIONS).show.objects[0].children;
    expect(t).toMatchObject({ mvrPosition: 'pos', function: 'Flown', childPosition: 'Top', gdtfSpec: 'M@T.gdtf', fixtureID: '' });
    expect(t).toMatchObject({ fixtureIDNumeric: 0, customId: 3, castShadow: true, geometryFile: 'truss.glb' });
    expect(s).toMatchObject({ chainLength: 2500, fixtureID: 'M1', castShadow: true });
    expect(v).toMatchObject({ function: 'IMAG', sources: [{ value: 'Camera 1', linkedGeometry: 'Screen' }] });
    expect(p.projections).toEqual([{ source: 'show.mp4', scaleHandling: 'ScaleKeepRatio' }, { source: 'logo.png' }]);
    expect(r).toMatchObject({ gdtfSpec: 'M@Riser.gdtf', unitNumber: 5, castShadow: true });
    expect(r.fixtureID).toBeUndefined();
    expect(g).toEqual({ type: 'MVRGroupObject', uuid: group.uuid, name: 'Floor', matrix: g.matrix, children: [], classing: 'class-1' });
  });

  it('sends whole numbers the native side reads, and lists what no record can carry', () => {
    const { scene, layer } = show();
    const fixture = makeFixture({ name: 'Typed in', at: [1, 1] });
    Object.assign(fixture, { unitNumber: 2.4, customId: Number.NaN, customIdType: -0.2 });
    fixture.setFixtureID('1.5', 1.5);
    fixture.addresses.push({ break: 0, universe: -1, address: 3 });
    fixture.color = { x: Number.NaN, y: 0.3, Y: 100 };
    const parametric = new MVRTruss('Drawn truss');
    const box = new MVRSceneObject('Box');
    box.userData.geometry = { kind: 'primitive', primitive: 'box' };
    layer.add(fixture, parametric, box);
    const { show: data, notWritten } = buildShowData(scene, '', OPTIONS);
    const record = data.objects[0].children[0];
    expect(record).toMatchObject({ fixtureIDNumeric: 2, unitNumber: 2, customIdType: 0, addresses: [{ universe: 1, address: 1, breakId: 0 }] });
    expect(record.customId).toBeUndefined();
    expect(record.color).toBeUndefined();
    expect(notWritten).toEqual([
      "Fixture 'Typed in': address -1.3 not written: not a DMX address",
      "Fixture 'Typed in': Color not written: not a colour"
    ]);
  });

  it.each([
    ['support', () => new MVRSupport('o')],
    ['video screen', () => new MVRVideoScreen('o')],
    ['projector', () => new MVRProjector('o')],
    ['focus point', () => new MVRFocusPoint('o')],
    ['scene object', () => new MVRSceneObject('o')]
  ])('writes the model file of a %s', (_, make) => {
    const { scene, layer } = show();
    const object = make();
    object.userData.geometry = { kind: 'import', relativePath: 'body.glb', format: 'glb' };
    layer.add(object);
    const { show: data, filesToEmbed, notWritten } = buildShowData(scene, '', OPTIONS);
    expect(data.objects[0].children[0]).toMatchObject({ geometries: [{ fileName: 'body.glb' }], geometryFile: 'body.glb' });
    expect(filesToEmbed).toEqual([{ archiveName: 'body.glb', sourcePath: '/d/3d/body.glb' }]);
    expect(notWritten).toEqual([]);
  });

  it('writes back what the imported file kept, embedding the members the import placed', () => {
    const { scene, layer } = show();
    const gobo = { name: 'Gobo', xml: '<Gobo>gobos/star.png</Gobo>', members: [{ name: 'gobos/star.png', file: 'star-2.png' }] };
    const lost = { name: 'Gobo', xml: '<Gobo>lost.png</Gobo>', members: [{ name: 'lost.png' }] };
    const fixture = makeFixture({ name: 'Spot' });
    Object.assign(fixture, { mvrKept: [gobo, { name: 'Protocols', xml: '<Protocols/>' }, lost, { name: 7 }] });
    layer.add(fixture);
    const mapping = { name: 'MappingDefinition', xml: '<MappingDefinition/>', members: [{ name: 'clip.mp4', file: 'clip.mp4' }] };
    scene.keptRecords.mvrElements = [mapping];
    const { show: data, filesToEmbed, notWritten } = buildShowData(scene, '', { ...OPTIONS, gdtfDir: '' });
    expect(data.objects[0].children[0].kept).toEqual([
      { name: 'Gobo', xml: '<Gobo>gobos/star.png</Gobo>' },
      { name: 'Protocols', xml: '<Protocols/>' },
      { name: 'Gobo', xml: '<Gobo>lost.png</Gobo>' }
    ]);
    expect(data.kept).toEqual([{ name: 'MappingDefinition', xml: '<MappingDefinition/>' }]);
    expect(filesToEmbed).toEqual([
      { archiveName: 'gobos/star.png', sourcePath: '/d/3d/star-2.png' },
      { archiveName: 'clip.mp4', sourcePath: '/d/3d/clip.mp4' }
    ]);
    expect(notWritten).toEqual([
      "Fixture 'Spot': lost.png, named by its Gobo, not written: the imported file did not hold it",
      "Fixture 'Spot': an element kept from the imported file not written: its record does not read"
    ]);
  });

  it('sends the record of what the program draws itself, naming the model file that stands for its shape', () => {
    const { scene, layer } = show();
    const drawn = new MVRTruss('Drawn');
    drawn.length = 12;
    drawn.rebuildMesh();
    const modelled = new MVRTruss('Modelled');
    modelled.trussSource = 'mvr-geometry';
    const box = new MVRSceneObject('Box');
    box.userData.geometry = { kind: 'primitive', primitive: 'box', params: { width: 2 } };
    const tape = new MVRSceneObject('Tape');
    tape.userData.kalverin = { isRuler: true, length: 4 };
    layer.add(drawn, modelled, box, tape, makeFixture());
    const { show: data, notWritten } = buildShowData(scene, '', OPTIONS);
    const children = data.objects[0].children;
    const records = children.map((record) => record.drawnRecord && JSON.parse(record.drawnRecord));
    const [trussFile, boxFile] = [children[0].geometryFile, children[2].geometryFile];
    expect(records).toEqual([
      { kalverin: drawn._kalverinData(), model: trussFile },
      undefined,
      { geometry: { kind: 'primitive', primitive: 'box', params: { width: 2 } }, model: boxFile },
      { kalverin: { isRuler: true, length: 4 } },
      undefined
    ]);
    expect([trussFile, boxFile]).toEqual([expect.stringMatching(/^kalverin-truss-rectangular-/), expect.stringMatching(/^kalverin-box-/)]);
    expect(children[3].geometries).toBeUndefined();
    expect(records[0].kalverin).toMatchObject({ trussShape: 'rectangular', length: 12 });
    expect(notWritten).toEqual([]);
  });

  it('sends classes and positions as entries and objects outside layers for the native side to list, but no helpers or fixture-type models', () => {
    const { scene, layer } = show();
    scene.add(new MVRClass('Class'), new MVRPosition('Pos'), new MVRSceneObject('Loose'));
    const grid = new MVRFocusPoint('Grid 1');
    const helper = new Group();
    helper.name = 'Helper arrow';
    layer.add(grid, helper, new MVRVideoScreen('Screen'));
    const fixture = makeFixture({ spec: 'A@B.gdtf' });
    fixture.add(modelOf('/lib/A@B.gdtf'));
    layer.add(fixture);
    const { show: data } = buildShowData(scene, '', OPTIONS);
    expect(data.objects.map((record) => record.type)).toEqual(['MVRLayer', 'MVRSceneObject']);
    expect([data.classes.map(({ name }) => name), data.positions.map(({ name }) => name)]).toEqual([['Class'], ['Pos']]);
    expect(data.objects[0].children.map((record) => record.type)).toEqual(['MVRFocusPoint', 'MVRVideoScreen', 'MVRFixture']);
    expect(data.objects[0].children[2].children).toEqual([]);
  });

  it('repairs broken specs from the loaded model and embeds each fixture type once', () => {
    const { scene, layer } = show();
    for (const spec of ['undefined@Spot.gdtf', '@x.gdtf', 'Maker@undefined.gdtf', undefined]) {
      const fixture = makeFixture({ spec });
      fixture.add(modelOf('C:\\lib\\Maker@Spot.gdtf'));
      layer.add(fixture);
    }
    layer.add(makeFixture({ spec: 'Other@Type.gdtf' }));
    const { show: data, filesToEmbed } = buildShowData(scene, '', OPTIONS);
    expect(data.objects[0].children.map((record) => record.gdtfSpec)).toEqual([
      'Maker@Spot.gdtf',
      'Maker@Spot.gdtf',
      'Maker@Spot.gdtf',
      'Maker@Spot.gdtf',
      'Other@Type.gdtf'
    ]);
    expect(filesToEmbed).toEqual([
      { archiveName: 'Maker@Spot.gdtf', sourcePath: 'C:\\lib\\Maker@Spot.gdtf' },
      { archiveName: 'Other@Type.gdtf', sourcePath: '/d/gdtf/Other@Type.gdtf' }
    ]);
  });

  it('sends null for a fixture without spec, mode or ID, and no position entry for a position the show does not hold', () => {
    const { scene, layer } = show();
    for (let i = 0; i < 10; i += 1) {
      const fixture = makeFixture();
      fixture.fixtureID = undefined;
      fixture.mvrPosition = 'p';
      layer.add(fixture);
    }
    const { show: data, filesToEmbed } = buildShowData(scene, '', { ...OPTIONS, gdtfDir: '' });
    expect(data.objects[0].children[0]).toMatchObject({ gdtfSpec: null, gdtfMode: null, fixtureID: null, addresses: [] });
    expect(data.positions).toEqual([]);
    expect(filesToEmbed).toEqual([]);
  });

  it('applies a truss frame correction to the truss and its inverse to its children', () => {
    const { scene, layer } = show();
    const truss = new MVRTruss('Truss');
    truss.position.set(1, 0, 0);
    const correction = new Matrix4().makeRotationY(Math.PI / 2);
    truss.frameCorrection = correction.toArray();
    const fixture = makeFixture();
    fixture.position.set(0, 0, 2);
    truss.add(fixture);
    layer.add(truss);
    const { show: data } = buildShowData(scene, '', OPTIONS);
    const trussRecord = data.objects[0].children[0];
    expect(trussRecord.length).toBe(truss.length);
    expect(trussRecord.matrix).toBe(toMvrMatrixText(new Matrix4().makeTranslation(1, 0, 0).multiply(correction)));
    const child = new Matrix4().makeTranslation(0, 0, 2);
    expect(trussRecord.children[0].matrix).toBe(toMvrMatrixText(correction.clone().invert().multiply(child)));

    truss.frameCorrection = [1, 2, 3];
    const plain = buildShowData(scene, '', OPTIONS).show.objects[0].children[0];
    expect(plain.matrix).toBe('{1,0,0}{0,1,0}{0,0,1}{1000,0,0}');
    expect(plain.children[0].matrix).toBe('{1,0,0}{0,1,0}{0,0,1}{0,-2000,0}');
  });

  it('lists imported model parts with their matrices, skipping primitive parts, which nothing draws', () => {
    const { scene, layer } = show();
    const object = new MVRSceneObject('Set');
    object.userData.geometries = [
      { kind: 'import', relativePath: 'a.3ds', format: '3ds', matrix: new Matrix4().toArray() },
      { kind: 'primitive', primitive: 'box' },
      { kind: 'import', relativePath: 'b.glb', format: 'glb', matrix: new Matrix4().makeTranslation(0, 1, 0).toArray() },
      { kind: 'import', relativePath: '', format: 'glb' }
    ];
    const single = new MVRSceneObject('Single');
    single.userData.geometry = { kind: 'import', relativePath: 'a.3ds', format: '3ds', matrix: [9] };
    const primitive = new MVRSceneObject('Box');
    primitive.userData.geometry = { kind: 'primitive', primitive: 'box' };
    layer.add(object, single, primitive);
    const { show: data, filesToEmbed } = buildShowData(scene, '', OPTIONS);
    const [set, one, box] = data.objects[0].children;
    expect(set.geometries).toEqual([{ fileName: 'a.3ds' }, { fileName: 'b.glb', matrix: '{1,0,0}{0,1,0}{0,0,1}{0,0,1000}' }]);
    expect(set.geometryFile).toBe('a.3ds');
    expect(one.geometries).toEqual([{ fileName: 'a.3ds' }]);
    // The object's own primitive is drawn, and goes as a model file of its shape.
    expect(box.geometries).toEqual([{ fileName: expect.stringMatching(/^kalverin-box-[0-9a-f]{8}\.glb$/) }]);
    expect(filesToEmbed).toEqual([
      { archiveName: 'a.3ds', sourcePath: '/d/3d/a.3ds' },
      { archiveName: 'b.glb', sourcePath: '/d/3d/b.glb' },
      { archiveName: box.geometryFile, sourcePath: expect.stringMatching(/^\/d\/3d\/kalverin-box-.*\.tmp$/) }
    ]);
  });

  it('embeds the files a model names beside it under their own names, and lists a name another file took', () => {
    const { scene, layer } = show();
    const carpet = { kind: 'import', relativePath: 'carpet.glb', format: 'glb' } as const;
    const first = new MVRSceneObject('Carpet');
    first.userData.geometry = { ...carpet, namedFiles: [{ name: 'Texture-1.png', file: 'Texture-1.png' }, { name: 'tex/wood.png', file: 'wood.png' }] };
    const again = new MVRSceneObject('Carpet again');
    again.userData.geometry = first.userData.geometry;
    const other = new MVRSceneObject('Chair');
    other.userData.geometries = [
      { kind: 'import', relativePath: 'chair.glb', format: 'glb', namedFiles: [{ name: 'Texture-1.png', file: 'Texture-1-2.png' }, { name: '', file: 'x.png' }] }
    ];
    layer.add(first, again, other);
    const { filesToEmbed, notWritten } = buildShowData(scene, '', OPTIONS);
    expect(filesToEmbed).toEqual([
      { archiveName: 'carpet.glb', sourcePath: '/d/3d/carpet.glb' },
      { archiveName: 'Texture-1.png', sourcePath: '/d/3d/Texture-1.png' },
      { archiveName: 'tex/wood.png', sourcePath: '/d/3d/wood.png' },
      { archiveName: 'chair.glb', sourcePath: '/d/3d/chair.glb' }
    ]);
    expect(notWritten).toEqual([
      "SceneObject 'Chair': Texture-1.png, named by its model chair.glb, not written: another file of that name is in the archive",
      "SceneObject 'Chair': , named by its model chair.glb, not written: its record does not read"
    ]);
  });
});

describe('exportSceneToMvr and exportOpenShow', () => {
  function installExport(answer: (args: Record<string, unknown>) => ExportMvrResult | Promise<ExportMvrResult>, save: string | null) {
    vi.stubGlobal('localStorage', memoryStorage({ kalverin_settings: JSON.stringify({ dataDirectory: '/home/u/data' }) }));
    shell = installShellDouble({ commands: { export_mvr: answer }, dialogs: { save } });
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    return { warn };
  }

  const success = (filePath: string | null, missingGdtf: string[] = [], notWritten?: string[]): ExportMvrResult => ({
    success: true,
    filePath,
    missingGdtf,
    error: null,
    ...(notWritten ? { notWritten } : {})
  });

  it('proposes the file in the shows folder and sends the show as compact JSON', async () => {
    const { scene } = show();
    installExport(() => success('/out/My Show.mvr'), '/out/My Show.mvr');
    const notices = await exportOpenShow(scene, { name: 'My Show 2' });
    expect(shell!.dialogCalls[0].args).toEqual({
      defaultPath: '/home/u/data/KALVERIN_data/shows/MVR/my_show_2.mvr',
      filters: [{ name: 'MVR Files', extensions: ['mvr'] }]
    });
    const [call] = shell!.invocations('export_mvr');
    expect(call.outputPath).toBe('/out/My Show.mvr');
    expect(JSON.parse(call.showJson as string)).toMatchObject({ name: 'My Show 2', positions: [] });
    expect(call.showJson).not.toContain('\n');
    expect(notices).toEqual([{ kind: 'success', text: 'MVR exported: My Show.mvr' }]);
  });

  it('does nothing when the dialog is cancelled or the editor has no show', async () => {
    const { scene } = show();
    installExport(() => success('/x.mvr'), null);
    expect(await exportSceneToMvr(scene, { name: '' }, { gdtfDir: '', mvrDir: '' })).toBeNull();
    expect(shell!.dialogCalls[0].args.defaultPath).toBe('show.mvr');
    expect(await exportOpenShow(null, { name: 'x' })).toEqual([]);
    expect(await exportOpenShow(scene, null)).toEqual([]);
    expect(await exportOpenShow(scene, { name: 'x' })).toEqual([]);
    expect(shell!.invocations('export_mvr')).toEqual([]);
    expect(shell!.dialogCalls).toHaveLength(2);
  });

  it.each([
    [['a'], 'Missing assets — exported without: a'],
    [['a', 'b', 'c', 'd'], 'Missing assets — exported without: a, b, c (+1 more)'],
    [['a', 'b', 'c', 'd', 'e'], 'Missing assets — exported without: a, b, c (+2 more)']
  ])('reports missing files %j after the success toast', async (missing, text) => {
    const { scene } = show();
    const { warn } = installExport(() => success(null, missing), '/x');
    expect(await exportOpenShow(scene, { name: 's' })).toEqual([
      { kind: 'success', text: 'MVR exported: show.mvr' },
      { kind: 'info', text }
    ]);
    expect(warn).toHaveBeenCalledWith('[export_mvr] missing assets:', missing);
  });

  it('lists what was not written, the records\' own first, after the success toast', async () => {
    const { scene, layer } = show();
    const fixture = makeFixture({ name: 'Drawn' });
    fixture.color = { x: Number.NaN, y: 0.3, Y: 100 };
    layer.add(fixture);
    const native = ["Fixture 'Spot': Classing not written: it points to no class of the show"];
    const { warn } = installExport(() => success('/x.mvr', [], native), '/x.mvr');
    const result = await exportSceneToMvr(scene, { name: 's' }, OPTIONS);
    const all = ["Fixture 'Drawn': Color not written: not a colour", ...native];
    expect(result?.notWritten).toEqual(all);
    expect(await exportOpenShow(scene, { name: 's' })).toEqual([
      { kind: 'success', text: 'MVR exported: x.mvr' },
      { kind: 'info', text: `Not written to the MVR file: ${all.join('; ')}` }
    ]);
    expect(warn).toHaveBeenCalledWith('[export_mvr] not written:', all);
    expect(notWrittenText(['a', 'b', 'c', 'd'])).toBe('Not written to the MVR file: a; b; c (+1 more)');
  });

  it.each([
    ['a failed answer', () => ({ success: false, filePath: null, missingGdtf: [], error: 'Failed to parse show data: x' }), 'Export failed: Failed to parse show data: x'],
    ['a failed answer without text', () => ({ success: false, filePath: null, missingGdtf: [], error: null }), 'Export failed: unknown error'],
    [
      'a rejected call',
      () => {
        throw new Error('invalid args `filesToEmbed` for command `export_mvr`: bad');
      },
      'Export failed: invalid args `filesToEmbed` for command `export_mvr`: bad'
    ]
  ])('shows %s as an error toast', async (_, answer, text) => {
    const { scene } = show();
    installExport(answer as () => ExportMvrResult, '/x.mvr');
    expect(await exportOpenShow(scene, { name: 's' })).toEqual([{ kind: 'error', text }]);
  });
});
