import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { memoryStorage } from '$lib/services/test-support';
import { loadShowDocument } from './load';
import { serializeShow } from './serialize';
import { PERSISTED_OBJECT_FIELDS } from './format';
import { MVR_FIELDS } from '../scene-model/mvr-fields';
import {
  SHOW_RECORD,
  SPOT_FILE,
  asFile,
  buildFixtureShow,
  newSceneManager,
  silenceConsole,
  spotLoadResult,
  withoutSaveStamps
} from './show-fixture.testing';

const bridge = vi.hoisted(() => ({ loadFixture: vi.fn(), configureLighting: vi.fn() }));
vi.mock('$lib/services/gdtf-bridge', () => ({ GDTFBridgeService: bridge }));
// Model files stay pending: the documents compare what the records hold.
vi.mock('$lib/services/model-file-loaders', () => ({ loadModelFile: () => new Promise(() => {}) }));

beforeEach(() => {
  silenceConsole();
  vi.stubGlobal('localStorage', memoryStorage({ kalverin_settings: JSON.stringify({ dataDirectory: '/home/u/plans' }) }));
  bridge.loadFixture.mockImplementation(async () => spotLoadResult());
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const DOCUMENT_KEYS = [
  'name', 'version', 'createdAt', 'modifiedAt', 'objects', 'gdtfFixtures', 'lastViewState', 'activeLayerUuid',
  'camera', 'settings', 'uiState', 'cameraPresets', 'tableSetups', 'labelConfig', 'views', 'activeViewId',
  'positions', 'technicalFile'
];

describe('show document round trip', () => {
  it('saves, reloads into the same scene manager and saves the same document again', async () => {
    const sceneManager = newSceneManager();
    buildFixtureShow(sceneManager);
    const helperNames = () => sceneManager.children.filter((child) => !child.type.startsWith('MVR')).map((child) => child.name);
    const helpers = helperNames();
    const first = asFile(serializeShow(sceneManager, SHOW_RECORD));
    sceneManager.setGridSize(10);

    await loadShowDocument(sceneManager, asFile(first));
    expect(sceneManager.helpers.gridSize).toBe(30);
    const second = asFile(serializeShow(sceneManager, SHOW_RECORD));

    expect(JSON.stringify(withoutSaveStamps(second), null, 2)).toBe(JSON.stringify(withoutSaveStamps(first), null, 2));
    expect(Object.keys(first)).toEqual(DOCUMENT_KEYS);
    expect(bridge.loadFixture.mock.calls).toEqual([[SPOT_FILE, 'Standard']]);
    expect(helperNames()).toEqual(helpers);
    expect(sceneManager.hasUnsavedChanges()).toBe(false);
  });

  it('saves and restores every MVR property an object carries', () => {
    expect(MVR_FIELDS.map((row) => row.field).filter((field) => !(PERSISTED_OBJECT_FIELDS as readonly string[]).includes(field))).toEqual([]);
  });

  it('writes records in pre-order with their fields in the format order', () => {
    const sceneManager = newSceneManager();
    buildFixtureShow(sceneManager);
    const document = asFile(serializeShow(sceneManager, SHOW_RECORD));
    const names = document.objects.map((record) => record.name);
    expect(names).toEqual([
      'Warm', 'FOH', 'Rig', 'Front Truss', 'Pipe Helper', 'Spots', 'Spot 1', 'Spot 2', 'Spot 3',
      'Floor Grid', 'Motor', 'LED Wall', 'Beamer', '', 'Riser', 'Ruler'
    ]);
    const byName = Object.fromEntries(document.objects.map((record) => [record.name, record]));
    expect(Object.keys(byName['Spot 1'])).toEqual([
      'id', 'parentId', 'name', 'type', 'position', 'rotation', 'scale', 'userData', 'classing', 'castShadow',
      'mvrType', 'addresses', 'fixtureIDNumeric', 'fixtureID', 'unitNumber', 'gdtfSpec', 'gdtfMode', 'shortName',
      'color', 'dmxInvertPan', 'dmxInvertTilt', 'rigging', 'fixturePhysical'
    ]);
    expect(byName['Spot 1'].fixturePhysical).toBeNull();
    expect(byName['Floor Grid']).toMatchObject({ parentId: null, visible: false, castShadow: false, mvrType: 'Layer' });
    expect(byName.Rig).not.toHaveProperty('visible');
    expect(byName['Pipe Helper'].rotation).toEqual([0, Math.PI / 2, 0, 'XYZ']);
    expect(byName.Motor).toMatchObject({ chainLength: 5, fixtureIDNumeric: 1, fixtureID: '1' });
    expect(byName['Front Truss'].userData.kalverin).toMatchObject({ rigable: true, chordSpan: [-3, 3] });
    expect(document.gdtfFixtures![0]).toEqual({
      id: 'm-1',
      filePath: SPOT_FILE,
      fixtureData: { manufacturer: 'Maker', name: 'Spot', modes: [{ name: 'Standard', channels: 16 }] },
      modeIndex: 0,
      mvrParentId: byName['Spot 1'].id,
      transform: { position: [0, 0, 0], rotation: [0, 0, 0, 'XYZ'], scale: [1, 1, 1] },
      attachment: { type: 'truss', parentObjectName: 'Front Truss' }
    });
    expect(document.settings).toMatchObject({ gridSize: 30, activeLayerId: byName.Rig.id });
  });

  it('keeps what an imported file held beyond the show through saving and reopening, but not in a copy', async () => {
    const sceneManager = newSceneManager();
    buildFixtureShow(sceneManager);
    const protocols = { name: 'Protocols', xml: '<Protocols><Protocol name="sACN"/></Protocols>', members: [] };
    const mapping = { name: 'MappingDefinition', xml: '<MappingDefinition uuid="m"/>', members: [{ name: 'a.mp4', file: 'a.mp4' }] };
    Object.assign(sceneManager.getObjectByName('Spot 1')!, { mvrKept: [protocols] });
    sceneManager.keptRecords.mvrElements = [mapping];
    const first = asFile(serializeShow(sceneManager, SHOW_RECORD));
    expect(first.objects.find((record) => record.name === 'Spot 1')!.mvrKept).toEqual([protocols]);
    expect(first.mvrKept).toEqual([mapping]);

    await loadShowDocument(sceneManager, asFile(first));
    const spot = sceneManager.getObjectByName('Spot 1')!;
    expect((spot as unknown as { mvrKept: unknown }).mvrKept).toEqual([protocols]);
    expect(withoutSaveStamps(asFile(serializeShow(sceneManager, SHOW_RECORD)))).toEqual(withoutSaveStamps(first));
    expect(spot.clone()).not.toHaveProperty('mvrKept');

    await loadShowDocument(sceneManager, { ...first, mvrKept: undefined });
    expect(sceneManager.keptRecords.mvrElements).toEqual([]);
  });

  it('writes objects moved together by the gizmo under their own parents, where they stand', () => {
    const sceneManager = newSceneManager();
    buildFixtureShow(sceneManager);
    const before = asFile(serializeShow(sceneManager, SHOW_RECORD)).objects;
    const spots = ['Spot 1', 'Spot 3'].map((name) => sceneManager.getObjectByName(name)!);
    sceneManager.selection.selectMultiple(spots);
    const controls = sceneManager.transform.transformControls;
    controls.object!.position.x += 2;
    controls.dispatchEvent({ type: 'objectChange' });
    const after = asFile(serializeShow(sceneManager, SHOW_RECORD)).objects;

    const line = (record: { name: string; parentId: string | null }) => `${record.name} in ${record.parentId}`;
    expect(after.map(line)).toEqual(before.map(line));
    for (const name of ['Spot 1', 'Spot 3']) {
      const [was, now] = [before, after].map((records) => records.find((record) => record.name === name)!);
      now.position.forEach((value, i) => expect(value).toBeCloseTo(was.position[i] + (i === 0 ? 2 : 0)));
      expect(now.rotation).toEqual(was.rotation);
    }
  });
});
