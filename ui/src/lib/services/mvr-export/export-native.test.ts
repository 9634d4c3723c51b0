// The export against the real native side: the records built here go through `export_mvr` of
// the built program, the archive is checked against the published schema and read back with
// `import_mvr`. `make test` builds the program before these tests run; without it, or without
// a schema xmllint can load, they fail.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { Matrix4, Scene, type Object3D } from 'three';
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
import { MVR_FIELDS } from '$lib/editor/scene-model/mvr-fields';
import type { ShowObjectRecord } from '$lib/editor/show-document/format';
import { restoreTruss } from '$lib/editor/show-document/restore-truss';
import type { ImportMvrResult } from '../mvr-import/records';
import { sceneTransform } from '../mvr-import/matrix';
import { buildShowDocument } from '../mvr-import/show-document';
import { BlobReader } from '../test-support';
import { buildShowData, type ExportableScene } from './export';
import type { ExportMvrResult } from './records';
import { glbBytes } from './shape-files';

const ROOT = fileURLToPath(new URL('../../../../../', import.meta.url));
const INVOKE = process.env.KALVERIN_INVOKE ?? join(ROOT, 'build', 'tests', 'kalverin-invoke');
const SCHEMA = join(ROOT, 'tests', 'data', 'schemas', 'mvr.xsd');
const BLADE = 'Robe_Lighting@Robin_MMX_Blade@2023-07-25__Beam_revision.gdtf';
const BLADE_PATH = join(ROOT, 'tests', 'data', 'gdtf', BLADE);

function invoke<T>(command: string, args: object): T {
  if (!existsSync(INVOKE)) throw new Error(`the native driver ${INVOKE} is missing: build the program first (make build)`);
  const run = spawnSync(INVOKE, [command], { input: JSON.stringify(args), encoding: 'utf8' });
  if (run.status !== 0) throw new Error(run.stderr);
  return JSON.parse(run.stdout) as T;
}

// xmllint's verdict on the archive's scene description; a schema it cannot load fails as well.
function schemaCheck(archive: string, folder: string): { status: number | null; text: string } {
  const xml = execFileSync('unzip', ['-p', archive, 'GeneralSceneDescription.xml'], { encoding: 'utf8' });
  const xmlPath = join(folder, 'scene.xml');
  writeFileSync(xmlPath, xml);
  const run = spawnSync('xmllint', ['--noout', '--schema', SCHEMA, xmlPath], { encoding: 'utf8' });
  return { status: run.status, text: `${run.stderr}${run.error ?? ''}` };
}

function exportable(): { scene: ExportableScene; layer: MVRLayer } {
  const scene = new Scene();
  const layer = new MVRLayer('Rig');
  scene.add(layer);
  const keptRecords = { mvrElements: [] };
  return { scene: Object.assign(scene, { transform: showTree(scene), keptRecords }) as ExportableScene, layer };
}

// A show with a truss with a frame correction, fixtures on it and in a group, a scene object
// with two model parts, a focus point, a support and a video screen.
function rigShow(files3d: string) {
  const { scene, layer } = exportable();
  layer.userData.layerColor = '#4f8ef7';
  const klass = new MVRClass('Lights');
  const position = new MVRPosition('Pipe 1');
  scene.add(klass, position);

  const truss = new MVRTruss('Front truss');
  truss.position.set(0, 6, -2);
  truss.frameCorrection = new Matrix4().makeRotationY(Math.PI / 2).toArray();
  truss.trussSource = 'mvr-geometry';
  truss.userData.geometry = { kind: 'import', relativePath: 'truss.glb', format: 'glb' };
  const focus = new MVRFocusPoint('Centre');
  focus.position.set(0, 0, 1);
  const spots = [1, 2, 3].map((n) => {
    const fixture = makeFixture({ name: `Blade ${n}`, spec: BLADE, mode: 'Mode 1 - Standard', at: [1, 1 + (n - 1) * 40], id: n });
    const model = new Scene();
    model.userData = { isGDTFFixture: true, gdtfFilePath: BLADE_PATH };
    fixture.add(model);
    fixture.position.set(n - 2, 0, 0);
    fixture.rotation.set(0, 0, Math.PI);
    fixture.classing = klass.uuid;
    fixture.mvrPosition = position.uuid;
    fixture.focus = focus.uuid;
    fixture.setColor(0.3127, 0.329, 100);
    return fixture;
  });
  truss.add(...spots);
  const group = new MVRGroupObject('Floor');
  const wash = makeFixture({ name: 'Wash', spec: 'Missing@Wash.gdtf', mode: 'Basic', at: [2, 1], id: 11 });
  wash.position.set(3, 0, 1.5);
  group.add(wash);
  const riser = new MVRSceneObject('Riser');
  riser.position.set(0, 0.2, 3);
  riser.userData.geometries = [
    { kind: 'import', relativePath: 'riser.glb', format: 'glb', matrix: new Matrix4().toArray() },
    { kind: 'import', relativePath: 'steps.glb', format: 'glb', matrix: new Matrix4().makeTranslation(0, 0, 1).toArray() }
  ];
  const support = new MVRSupport('Motor');
  support.position.set(0, 7, -2);
  layer.add(truss, focus, group, riser, support, new MVRVideoScreen('LED wall'));
  for (const name of ['truss.glb', 'riser.glb', 'steps.glb']) writeFileSync(join(files3d, name), `model ${name}`);
  return { scene, spots, wash };
}

// Every kind with every field the export writes, classes, positions and a nested layer's content.
function everyKindShow() {
  const { scene, layer } = exportable();
  const [spots, rigging] = [new MVRClass('Spots'), new MVRClass('Rigging')];
  const [foh, pipe] = [new MVRPosition('FOH bridge'), new MVRPosition('Pipe 2')];
  scene.add(spots, rigging, foh, pipe);
  const focus = new MVRFocusPoint('Centre');
  focus.classing = rigging.uuid;
  focus.position.set(0, 0, 3);
  const device = { gdtfSpec: 'Maker@Device.gdtf', gdtfMode: 'Std', unitNumber: 4, customId: 7, customIdType: 1 };
  const lead = makeFixture({ name: 'Spot 1', spec: 'Maker@Spot.gdtf', mode: 'Mode 1', at: [2, 5], id: 101 });
  const follower = makeFixture({ name: 'Spot 2', spec: 'Maker@Spot.gdtf', mode: 'Mode 1', at: [2, 5], id: 102 });
  Object.assign(lead, { function: 'Key', childPosition: 'Yoke', multipatch: follower.uuid, customId: 12, customIdType: 2 });
  lead.classing = spots.uuid;
  lead.mvrPosition = foh.uuid;
  lead.focus = focus.uuid;
  lead.unitNumber = 3;
  lead.castShadow = false;
  lead.setColor(0.3127, 0.329, 100);
  lead.setDMXInversion(true, true);
  lead.position.set(1.5, 6, 2);
  const topHat = new MVRSceneObject('Top hat');
  topHat.setFixtureID('H1', 1);
  lead.add(topHat);
  const truss = Object.assign(new MVRTruss('Front truss'), device, {
    mvrPosition: pipe.uuid,
    function: 'Flown',
    childPosition: 'Top chord'
  });
  truss.classing = rigging.uuid;
  truss.setFixtureID('T1', 7);
  truss.trussSource = 'mvr-geometry';
  truss.userData.geometry = { kind: 'import', relativePath: 'truss.glb', format: 'glb' };
  truss.position.set(0, 6, 0);
  const hung = makeFixture({ name: 'Hung', spec: 'Maker@Wash.gdtf', mode: 'Basic', at: [3, 10], id: 201 });
  hung.position.set(1, -0.3, 0);
  truss.add(hung);
  const support = Object.assign(new MVRSupport('Motor'), device, { mvrPosition: pipe.uuid, function: 'Hoist' });
  support.setChainLength(2.5);
  support.setFixtureID('M1', 4);
  support.castShadow = false;
  const screen = Object.assign(new MVRVideoScreen('LED wall'), device, { function: 'IMAG' });
  screen.setFixtureID('V1', 9);
  screen.addSource({ value: 'Camera 1', linkedGeometry: 'Screen', type: 'CaptureDevice' });
  screen.classing = rigging.uuid;
  const projector = Object.assign(new MVRProjector('Beamer'), device);
  projector.setFixtureID('P1', 11);
  const riser = Object.assign(new MVRSceneObject('Riser'), device);
  riser.setFixtureID('R1', 3);
  riser.classing = spots.uuid;
  riser.userData.geometry = { kind: 'import', relativePath: 'riser.glb', format: 'glb' };
  const group = new MVRGroupObject('Floor');
  group.classing = spots.uuid;
  group.position.set(0, 0, 1);
  group.add(makeFixture({ name: 'Floor wash', spec: 'Maker@Wash.gdtf', mode: 'Basic', id: 301 }), focus);
  const nested = new MVRLayer('Balcony');
  nested.setMVRMatrix(0, 4, -8);
  const balconySpot = makeFixture({ name: 'Balcony spot', spec: 'Maker@Spot.gdtf', mode: 'Mode 1', id: 401 });
  balconySpot.setDMXInversion(true, false);
  const rail = Object.assign(new MVRTruss('Balcony rail'), { trussSource: 'mvr-geometry' });
  rail.setFixtureID('B1', 0);
  nested.add(balconySpot, rail);
  layer.add(lead, follower, truss, support, screen, projector, riser, group, nested);
  return { scene, nested };
}

const FIELDS: Record<string, string[]> = {
  MVRFixture: [
    'classing', 'gdtfSpec', 'gdtfMode', 'fixtureID', 'fixtureIDNumeric', 'unitNumber', 'focus', 'mvrPosition', 'color',
    'dmxInvertPan', 'dmxInvertTilt', 'function', 'multipatch', 'customId', 'customIdType', 'childPosition', 'castShadow'
  ],
  MVRTruss: [
    'classing', 'mvrPosition', 'function', 'childPosition', 'gdtfSpec', 'gdtfMode', 'fixtureID', 'fixtureIDNumeric',
    'unitNumber', 'customId', 'customIdType', 'castShadow'
  ],
  MVRSupport: [
    'classing', 'mvrPosition', 'function', 'chainLength', 'gdtfSpec', 'gdtfMode', 'fixtureID', 'fixtureIDNumeric',
    'unitNumber', 'customId', 'customIdType', 'castShadow'
  ],
  MVRVideoScreen: [
    'classing', 'function', 'sources', 'gdtfSpec', 'gdtfMode', 'fixtureID', 'fixtureIDNumeric', 'unitNumber',
    'customId', 'customIdType', 'castShadow'
  ],
  MVRProjector: ['gdtfSpec', 'gdtfMode', 'fixtureID', 'fixtureIDNumeric', 'unitNumber', 'customId', 'customIdType', 'castShadow'],
  MVRSceneObject: ['classing', 'gdtfSpec', 'gdtfMode', 'fixtureID', 'fixtureIDNumeric', 'unitNumber', 'customId', 'customIdType', 'castShadow'],
  MVRGroupObject: ['classing'],
  MVRFocusPoint: ['classing'],
  MVRLayer: []
};

// The drawn shapes' files are written where the editor's export writes them.
async function exportShow(scene: ExportableScene, folder: string, name: string, options = { gdtfDir: '', files3dDir: folder }) {
  const archive = join(folder, `${name}.mvr`);
  const { show, filesToEmbed, shapes } = buildShowData(scene, name, { ...options, mvrDir: '' });
  for (const shape of shapes) writeFileSync(shape.sourcePath, await glbBytes(shape.build()));
  const exported = invoke<ExportMvrResult>('export_mvr', { showJson: JSON.stringify(show), outputPath: archive, filesToEmbed });
  return { archive, exported };
}

// Each case runs the program and xmllint; on a busy machine that takes longer than a unit test.
const PROGRAM_TIMEOUT = 120_000;

describe('MVR export through the native writer', { timeout: PROGRAM_TIMEOUT }, () => {
  const folder = mkdtempSync(join(tmpdir(), 'kalverin-export-'));
  const files3d = join(folder, '3d files');
  const gdtfDir = join(folder, 'gdtf-files');
  let archive: string;
  let exported: ExportMvrResult;
  let rig: ReturnType<typeof rigShow>;

  beforeAll(async () => {
    vi.stubGlobal('FileReader', BlobReader);
    vi.spyOn(console, 'log').mockImplementation(() => {});
    mkdirSync(files3d, { recursive: true });
    mkdirSync(gdtfDir, { recursive: true });
    rig = rigShow(files3d);
    ({ archive, exported } = await exportShow(rig.scene, folder, 'rig', { gdtfDir, files3dDir: files3d }));
  }, PROGRAM_TIMEOUT);

  afterAll(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it('writes the archive and names the fixture type it could not read', () => {
    expect(exported).toEqual({ success: true, filePath: archive, missingGdtf: ['Missing@Wash.gdtf'], error: null });
    const members = execFileSync('unzip', ['-Z1', archive], { encoding: 'utf8' }).trim().split('\n');
    expect(members).toEqual(['GeneralSceneDescription.xml', 'KALVERIN.json', 'truss.glb', BLADE, 'riser.glb', 'steps.glb']);
    expect(readFileSync(BLADE_PATH).length).toBeGreaterThan(0);
  });

  it('writes a scene description the published schema accepts without a complaint', () => {
    const check = schemaCheck(archive, folder);
    expect(check.text).toContain('validates');
    expect(check.status).toBe(0);
  });

  it('reads back with the same fixtures, patch and places', () => {
    const imported = invoke<ImportMvrResult>('import_mvr', { filePath: archive, onProgress: { __channel: 1 } });
    expect(imported.success).toBe(true);
    expect(imported.fixtureCount).toBe(4);
    const byName = new Map(imported.objects.map((object) => [object.name, object]));
    for (const fixture of [...rig.spots, rig.wash]) {
      const object = byName.get(fixture.name)!;
      expect(object.gdtfSpec).toBe(fixture.gdtfSpec);
      expect(object.addresses.map(({ universe, address }) => [universe, address])).toEqual(
        fixture.addresses.map(({ universe, address }) => [universe, address])
      );
      // Matrices are relative to the parent: the fixture's place in its truss or group.
      const back = sceneTransform(object.matrix);
      const expected = fixture.parent === rig.wash.parent ? fixture.position : fixture.position.clone().applyMatrix4(new Matrix4().makeRotationY(-Math.PI / 2));
      back.position.forEach((value, axis) => expect(value).toBeCloseTo(expected.getComponent(axis), 5));
    }
    expect(imported.positions).toEqual([{ uuid: rig.spots[0].mvrPosition, name: 'Pipe 1' }]);
    expect(byName.get('Riser')!.geometries.map((part) => part.fileName)).toEqual(['riser.glb', 'steps.glb']);
    expect(byName.get('LED wall')!.type).toBe('MVRVideoScreen');
  });

  it('keeps every field of every kind, classes, positions and a nested layer through writer and reader', async () => {
    const { scene, nested } = everyKindShow();
    const { archive: everyKind, exported: result } = await exportShow(scene, folder, 'every-kind', { gdtfDir: '', files3dDir: files3d });
    expect(result).toEqual({ success: true, filePath: everyKind, missingGdtf: [], error: null });
    expect(schemaCheck(everyKind, folder).status).toBe(0);

    const imported = invoke<ImportMvrResult>('import_mvr', { filePath: everyKind, onProgress: { __channel: 1 } });
    const document = buildShowDocument(imported, 'Back', {}, {});
    const records = new Map(document.objects.map((record) => [record.id, record]));
    const carried = new Set<string>();
    const compare = (object: Object3D, parentId: string | null) => {
      const record = records.get(object.uuid) as ShowObjectRecord;
      expect(record, object.name).toBeDefined();
      // MVR holds layers at the top only: the nested one comes back as a group named like it.
      expect([record.type, record.name, record.parentId]).toEqual([
        object === nested ? 'MVRGroupObject' : object.type,
        object.name,
        parentId
      ]);
      record.position.forEach((value, axis) => expect(value, object.name).toBeCloseTo(object.position.getComponent(axis), 6));
      if (object.type === 'MVRLayer') expect(record.userData.layerColor).toBe(object === nested ? undefined : object.userData.layerColor);
      for (const key of FIELDS[object.type]) {
        const value = (object as unknown as Record<string, unknown>)[key];
        expect([key, record[key]]).toEqual([key, value]);
        if (value !== undefined) carried.add(key);
      }
      for (const child of object.children) if (FIELDS[child.type]) compare(child, object.uuid);
    };
    for (const layer of scene.children) if (layer.type === 'MVRLayer') compare(layer, null);
    // A property of the table that no object of this show carries there and back is read or written on one side only.
    expect(MVR_FIELDS.map((row) => row.field).filter((field) => !carried.has(field))).toEqual([]);
    const named = (type: string) => scene.children.filter((child) => child.type === type).map(({ uuid, name }) => ({ uuid, name }));
    expect(document.objects.filter((record) => record.type === 'MVRClass').map(({ id: uuid, name }) => ({ uuid, name }))).toEqual(named('MVRClass'));
    expect(document.positions).toEqual(named('MVRPosition'));
  });

  it('gives back trusses and shapes drawn here as they were drawn, their shared model files in the archive but not drawn again', async () => {
    const { scene, layer } = exportable();
    const trusses = [0, 1].map((i) => {
      const truss = MVRTruss.build({ name: `Truss ${i + 1}`, shape: 'triangular', section: { width: 0.22, height: 0.22 }, length: 12 });
      truss.position.set(0, 6, i * 3);
      return truss;
    });
    const box = new MVRSceneObject('Box');
    box.userData.geometry = { kind: 'primitive', primitive: 'box', params: { width: 2, height: 1, depth: 1 } };
    layer.add(...trusses, box);
    const { archive: drawn, exported: result } = await exportShow(scene, folder, 'drawn');
    expect(result).toEqual({ success: true, filePath: drawn, missingGdtf: [], error: null });
    expect(schemaCheck(drawn, folder).status).toBe(0);
    const members = execFileSync('unzip', ['-Z1', drawn], { encoding: 'utf8' }).trim().split('\n');
    expect(members).toEqual([
      'GeneralSceneDescription.xml',
      'KALVERIN.json',
      expect.stringMatching(/^kalverin-truss-rectangular-\w+\.glb$/),
      expect.stringMatching(/^kalverin-box-\w+\.glb$/)
    ]);
    const xml = execFileSync('unzip', ['-p', drawn, 'GeneralSceneDescription.xml'], { encoding: 'utf8' });
    expect(xml.match(/<Geometry3D fileName="[^"]+"\/>/g)).toEqual([members[2], members[2], members[3]].map((file) => `<Geometry3D fileName="${file}"/>`));

    const back = join(folder, 'drawn back');
    const imported = invoke<ImportMvrResult>('import_mvr', { filePath: drawn, modelsOutputDir: back, onProgress: { __channel: 1 } });
    expect(imported.objects.filter((object) => object.type !== 'MVRLayer').map((object) => object.geometries)).toEqual([[], [], []]);
    expect(existsSync(back) ? readdirSync(back) : []).toEqual([]);
    const records = buildShowDocument(imported, 'Back', {}, {}).objects;
    for (const truss of trusses) {
      const back = restoreTruss(records.find((record) => record.id === truss.uuid)!, 0);
      expect([back.shape, back.section, back.length, back.trussSource]).toEqual(['triangular', { width: 0.22, height: 0.22 }, 12, 'parametric']);
    }
    expect(records.find((record) => record.id === box.uuid)!.userData.geometry).toEqual(box.userData.geometry);
  });

  it('gives back the files a model names, byte for byte, and where the import put them', async () => {
    const { scene, layer } = exportable();
    const models = join(folder, 'textured');
    mkdirSync(models);
    const json = JSON.stringify({ asset: { version: '2.0' }, images: [{ uri: 'Texture-1.png' }, { uri: 'tex/Wood%20grain.png' }] });
    const chunk = Buffer.from(json.padEnd(Math.ceil(json.length / 4) * 4, ' '));
    const header = Buffer.alloc(20);
    header.write('glTF', 0);
    header.writeUInt32LE(2, 4);
    header.writeUInt32LE(20 + chunk.length, 8);
    header.writeUInt32LE(chunk.length, 12);
    header.write('JSON', 16);
    const files: Record<string, Buffer> = {
      'carpet.glb': Buffer.concat([header, chunk]),
      'Texture-1-2.png': Buffer.from('89504e470d0a1a0a01', 'hex'),
      'grain.png': Buffer.from('89504e470d0a1a0a02', 'hex')
    };
    for (const [name, bytes] of Object.entries(files)) writeFileSync(join(models, name), bytes);
    const carpet = new MVRSceneObject('Carpet');
    carpet.userData.geometry = {
      kind: 'import',
      relativePath: 'carpet.glb',
      format: 'glb',
      namedFiles: [{ name: 'Texture-1.png', file: 'Texture-1-2.png' }, { name: 'tex/Wood grain.png', file: 'grain.png' }]
    };
    layer.add(carpet);
    const { archive: textured, exported: result } = await exportShow(scene, folder, 'textured', { gdtfDir: '', files3dDir: models });
    expect(result).toEqual({ success: true, filePath: textured, missingGdtf: [], error: null });
    const member = (name: string) => execFileSync('unzip', ['-p', textured, name]);
    expect([member('carpet.glb'), member('Texture-1.png'), member('tex/Wood grain.png')]).toEqual([
      files['carpet.glb'],
      files['Texture-1-2.png'],
      files['grain.png']
    ]);

    const back = join(folder, 'textured back');
    const imported = invoke<ImportMvrResult>('import_mvr', { filePath: textured, modelsOutputDir: back, onProgress: { __channel: 1 } });
    const record = buildShowDocument(imported, 'Back', { modelsOutputDir: back }, {}).objects.find((object) => object.id === carpet.uuid)!;
    expect(record.userData.geometry).toEqual({
      kind: 'import',
      relativePath: 'carpet.glb',
      format: 'glb',
      namedFiles: [{ name: 'Texture-1.png', file: 'Texture-1.png' }, { name: 'tex/Wood grain.png', file: 'Wood grain.png' }]
    });
    expect(readFileSync(join(back, 'Wood grain.png'))).toEqual(files['grain.png']);
  });

  it('exports a unit number or fixture ID typed in with decimals', async () => {
    const { scene, layer } = exportable();
    const fixture = makeFixture({ name: 'Typed in', at: [1, 1] });
    fixture.setFixtureID('12.5', 12.5);
    fixture.unitNumber = 2.4;
    layer.add(fixture);
    const { archive: typed, exported: result } = await exportShow(scene, folder, 'typed');
    expect(result.success).toBe(true);
    const imported = invoke<ImportMvrResult>('import_mvr', { filePath: typed, onProgress: { __channel: 1 } });
    expect(imported.objects[0]).toMatchObject({ fixtureIdNumeric: 13, unitNumber: 2 });
  });
});
