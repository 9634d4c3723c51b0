// The export against the real native side: the records built here go through `export_mvr` of
// the built program, the archive is checked against the published schema and read back with
// `import_mvr`. Runs when the native build is there; CI builds it first.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { Matrix4, Scene } from 'three';
import {
  MVRClass,
  MVRFocusPoint,
  MVRGroupObject,
  MVRLayer,
  MVRPosition,
  MVRSceneObject,
  MVRSupport,
  MVRTruss,
  MVRVideoScreen,
  TrueParentView
} from '$lib/editor/scene-model';
import { makeFixture } from '$lib/editor/testing/fixtures';
import type { ImportMvrResult } from '../mvr-import/records';
import { sceneTransform } from '../mvr-import/matrix';
import { buildShowData, type ExportableScene } from './export';
import type { ExportMvrResult } from './records';

const ROOT = fileURLToPath(new URL('../../../../../', import.meta.url));
const INVOKE = process.env.KALVERIN_INVOKE ?? join(ROOT, 'build', 'tests', 'kalverin-invoke');
const SCHEMA = join(ROOT, 'tests', 'data', 'schemas', 'mvr.xsd');
const BLADE = 'Robe_Lighting@Robin_MMX_Blade@2023-07-25__Beam_revision.gdtf';
const BLADE_PATH = join(ROOT, 'tests', 'data', 'gdtf', BLADE);
const native = existsSync(INVOKE);

// Where the scene writer's fixed layout departs from the published schema, and nothing else.
const KNOWN_DEPARTURES = [
  /^Element 'GeneralSceneDescription', attribute 'version': The attribute 'version' is not allowed\.$/,
  /^Element 'Positions': This element is not expected\./,
  /^Element 'DMXInvert(Pan|Tilt)': '(Yes|No)' is not a valid value of the atomic type 'xs:boolean'\.$/,
  /^Element '(Fixture|Truss|FocusPoint|Support)': Missing child element\(s\)\./,
  /^Element 'Layer': This element is not expected\.$/
];

function invoke<T>(command: string, args: object): T {
  const run = spawnSync(INVOKE, [command], { input: JSON.stringify(args), encoding: 'utf8' });
  if (run.status !== 0) throw new Error(run.stderr);
  return JSON.parse(run.stdout) as T;
}

function schemaComplaints(xmlPath: string): string[] {
  const run = spawnSync('xmllint', ['--noout', '--schema', SCHEMA, xmlPath], { encoding: 'utf8' });
  return run.stderr
    .split('\n')
    .filter((line) => line.includes('Schemas validity error : '))
    .map((line) => line.slice(line.indexOf('Schemas validity error : ') + 25));
}

// A show with every exported kind: a truss with a frame correction, fixtures on it and in a
// group, a scene object with two model parts, a focus point, a support and a video screen.
function rigShow(files3d: string) {
  const scene = new Scene();
  const exportable = Object.assign(scene, { transform: new TrueParentView(scene) }) as ExportableScene;
  const klass = new MVRClass('Lights');
  const position = new MVRPosition('Pipe 1');
  const layer = new MVRLayer('Rig');
  layer.userData.layerColor = '#4f8ef7';
  scene.add(klass, position, layer);

  const truss = new MVRTruss('Front truss');
  truss.position.set(0, 6, -2);
  truss.frameCorrection = new Matrix4().makeRotationY(Math.PI / 2).toArray();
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
  return { scene: exportable, spots, wash };
}

describe.skipIf(!native && !process.env.CI)('MVR export through the native writer', () => {
  const folder = mkdtempSync(join(tmpdir(), 'kalverin-export-'));
  const files3d = join(folder, '3d files');
  const gdtfDir = join(folder, 'gdtf-files');
  const archive = join(folder, 'out', 'rig.mvr');
  let exported: ExportMvrResult;
  let rig: ReturnType<typeof rigShow>;

  beforeAll(() => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    mkdirSync(files3d, { recursive: true });
    mkdirSync(gdtfDir, { recursive: true });
    mkdirSync(join(folder, 'out'));
    rig = rigShow(files3d);
    const { show, filesToEmbed } = buildShowData(rig.scene, 'Rig', { gdtfDir, mvrDir: '', files3dDir: files3d });
    exported = invoke('export_mvr', { showJson: JSON.stringify(show), outputPath: archive, filesToEmbed });
  });

  afterAll(() => vi.restoreAllMocks());

  it('writes the archive and names the fixture type it could not read', () => {
    expect(exported).toEqual({ success: true, filePath: archive, missingGdtf: ['Missing@Wash.gdtf'], error: null });
    const members = execFileSync('unzip', ['-Z1', archive], { encoding: 'utf8' }).trim().split('\n');
    expect(members).toEqual(['GeneralSceneDescription.xml', 'truss.glb', BLADE, 'riser.glb', 'steps.glb']);
  });

  it('writes a scene description that departs from the schema only where the writer is known to', () => {
    const xml = execFileSync('unzip', ['-p', archive, 'GeneralSceneDescription.xml'], { encoding: 'utf8' });
    const xmlPath = join(folder, 'scene.xml');
    writeFileSync(xmlPath, xml);
    expect(spawnSync('xmllint', ['--noout', xmlPath]).status).toBe(0);
    const unexpected = schemaComplaints(xmlPath).filter((text) => !KNOWN_DEPARTURES.some((known) => known.test(text)));
    expect(unexpected).toEqual([]);
    expect(readFileSync(BLADE_PATH).length).toBeGreaterThan(0);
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
    expect(imported.positions.map((entry) => entry.uuid)).toEqual([rig.spots[0].mvrPosition]);
    expect(byName.get('Riser')!.geometries.map((part) => part.fileName)).toEqual(['riser.glb', 'steps.glb']);
    expect(byName.has('LED wall')).toBe(false);
  });
});
