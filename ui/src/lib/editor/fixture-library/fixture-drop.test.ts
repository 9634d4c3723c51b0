import { BoxGeometry, Group, Mesh, MeshStandardMaterial, PerspectiveCamera, Vector3, type Camera } from 'three';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { notifications } from '$lib/services/notifications.svelte';
import { SceneManager } from '../core';
import { MVRFixture, MVRTruss } from '../scene-model';
import { installFakeDom } from '../testing/fake-dom';
import { computeDropTarget } from './drop-target';
import { attachFixtureDrop } from './fixture-drop';
import { createFixtureDropHandler } from './fixture-placement';
import { modesOfDocument } from '$lib/services/user-library/scan';
import { collectFixtureTypes } from '../drawers/fixture-types/fixture-types';
import { makeFixture } from '../testing/fixtures';
import { dragPayload, libraryFixtures, type LibraryFixture } from './library-tree';
import { switchFixtureType } from './switch-fixture-type';
import { getObjectColumn } from '../columns/columns';
import { collectLegendData, powerTotal } from '../technical-file/legend-data';

const bridge = vi.hoisted(() => ({ loadFixture: vi.fn(), configureLighting: vi.fn() }));
vi.mock('$lib/services/gdtf-bridge', () => ({ GDTFBridgeService: bridge }));

const RECT = { left: 0, top: 0, width: 800, height: 600 };
const SPOT_TYPE = { name: 'Spot 700', shortName: 'SP7', dmxModes: [{ name: 'Standard', channelCount: 16 }, { name: 'Extended', channelCount: 24 }], physical: null };
const LIBRARY_SPOT: LibraryFixture = {
  id: 'spot',
  name: ' Spot@700 ',
  manufacturer: 'Maker',
  filePath: '/lib/gdtf-files/Maker@Spot_700.gdtf',
  modes: [{ name: 'Extended', channels: 24 }]
};

function topCamera(): PerspectiveCamera {
  const camera = new PerspectiveCamera(60, RECT.width / RECT.height, 0.1, 1000);
  camera.position.set(0, 20, 0.001);
  camera.lookAt(0, 0, 0);
  camera.updateMatrixWorld();
  return camera;
}

// Where a world point shows on the canvas.
function screenPoint(point: Vector3, camera: Camera): [number, number] {
  const ndc = point.clone().project(camera);
  return [((ndc.x + 1) / 2) * RECT.width, ((1 - ndc.y) / 2) * RECT.height];
}

// A truss turned a quarter round the vertical, its beam 4 m along its own x.
function turnedTruss(): MVRTruss {
  const truss = new MVRTruss('Front Truss');
  truss.clear();
  truss.add(new Mesh(new BoxGeometry(4, 0.3, 0.3), new MeshStandardMaterial()));
  truss.position.set(2, 4, 0);
  truss.rotation.y = Math.PI / 2;
  return truss;
}

function dropEvent(data: string | null, [clientX, clientY]: [number, number]): Event {
  return Object.assign(new Event('drop', { cancelable: true }), { clientX, clientY, dataTransfer: { getData: () => data ?? '' } });
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
const toastTexts = () => notifications.toasts.map((toast) => `${toast.variant}: ${toast.message}`);

beforeEach(() => {
  for (const toast of [...notifications.toasts]) notifications.dismiss(toast.id);
  vi.spyOn(console, 'log').mockImplementation(() => {});
  bridge.loadFixture.mockImplementation(async () => ({ fixture: SPOT_TYPE, sceneObject: new Group(), resourcePaths: [], extractedResources: null }));
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('drop target', () => {
  const camera = topCamera();

  it('a pointer on a truss gives the pointed spot in the truss frame', () => {
    const scene = new Group();
    const truss = turnedTruss();
    scene.add(truss);
    const target = computeDropTarget(...screenPoint(new Vector3(2, 4.15, 0.5), camera), RECT, scene, camera);
    expect(target.parentTruss).toBe(truss);
    expect(target.attachmentType).toBe('truss');
    expect(target.position.x).toBeCloseTo(-0.5, 4);
    expect(target.position.y).toBeCloseTo(0.15, 4);
    expect(target.position.z).toBeCloseTo(0, 4);
  });

  it('a pointer beside every truss lands on the floor at the pointed spot, at height 0 exactly', () => {
    const scene = new Group();
    scene.add(turnedTruss());
    const target = computeDropTarget(...screenPoint(new Vector3(-3, 0, 2), camera), RECT, scene, camera);
    expect(target.attachmentType).toBe('ground');
    expect(target.parentTruss).toBeNull();
    expect(target.position.toArray().map((v) => Number(v.toFixed(4)))).toEqual([-3, 0, 2]);
    expect(target.position.y).toBe(0);
  });

  it.each([
    ['a pointer above the horizon gives the origin', true, 0, 0],
    ['without a camera, the level middle gives the origin', false, 300, 0],
    ['without a camera, the bottom edge meets the floor ahead', false, 600, 10 - 5 / Math.tan((37.5 * Math.PI) / 180)]
  ])('%s', (_case, withCamera, y, z) => {
    const level = new PerspectiveCamera(75, 4 / 3, 0.1, 1000);
    level.position.set(0, 5, 10);
    level.updateMatrixWorld();
    const target = computeDropTarget(400, y, RECT, new Group(), withCamera ? level : undefined);
    expect(target.attachmentType).toBe('ground');
    expect(target.position.x).toBeCloseTo(0, 6);
    expect(target.position.y).toBe(0);
    expect(target.position.z).toBeCloseTo(z, 4);
  });
});

describe('dropping a library mode on the 3D view', () => {
  function editor() {
    const dom = installFakeDom(RECT.width, RECT.height);
    const manager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
    const layer = manager.createLayer('Rig', '#ff0000');
    const truss = turnedTruss();
    layer.add(truss);
    const placed = vi.fn(createFixtureDropHandler(() => manager));
    const camera = topCamera();
    attachFixtureDrop(dom.canvas, manager, placed, () => camera);
    const drop = async (data: string | null, at: Vector3) => {
      dom.canvas.dispatchEvent(dropEvent(data, screenPoint(at, camera)));
      await flush();
    };
    return { dom, manager, layer, truss, placed, drop };
  }

  const fixturesOf = (manager: SceneManager) => {
    const found: MVRFixture[] = [];
    manager.traverse((node) => {
      if (node instanceof MVRFixture) found.push(node);
    });
    return found;
  };

  it('a drop on a truss makes a fixture in the active layer, rigged where the pointer was', async () => {
    const { manager, layer, truss, drop } = editor();
    manager.markClean();
    const dirty = vi.fn();
    manager.subscribeToChanges(dirty);
    await drop(JSON.stringify(dragPayload(LIBRARY_SPOT, LIBRARY_SPOT.modes[0])), new Vector3(2, 4.15, 0.5));
    const [fixture] = fixturesOf(manager);
    expect(fixture.parent).toBe(layer);
    expect(fixture.name).toBe('Maker Spot-700');
    expect([fixture.gdtfSpec, fixture.gdtfMode, fixture.shortName]).toEqual(['Maker@Spot-700.gdtf', 'Extended', 'SP7']);
    expect(fixture.rigging?.trussUuid).toBe(truss.uuid);
    const world = fixture.getWorldPosition(new Vector3());
    expect(world.toArray().map((v) => Number(v.toFixed(4)))).toEqual([2, 4.15, 0.5]);
    const model = fixture.children.find((child) => child.userData.isGDTFFixture)!;
    expect(model.userData).toMatchObject({
      gdtfFilePath: LIBRARY_SPOT.filePath,
      fixtureData: { manufacturer: 'Maker', name: ' Spot@700 ', modes: [{ name: 'Standard', channels: 16 }, { name: 'Extended', channels: 24 }] },
      modeIndex: 1,
      attachmentType: 'truss',
      parentObjectName: 'Front Truss',
      parentObjectId: truss.uuid
    });
    expect(bridge.loadFixture).toHaveBeenCalledWith(LIBRARY_SPOT.filePath, 'Extended');
    expect(bridge.configureLighting).toHaveBeenCalledWith(model);
    expect(dirty).toHaveBeenCalled();
    expect(manager.hasUnsavedChanges()).toBe(true);
    expect(toastTexts()).toEqual(['success: Spot 700 placed (truss)']);
  });

  it('a drop beside the truss stands the fixture on the floor; an unknown maker and name take the file name', async () => {
    const { manager, layer, drop } = editor();
    const anonymous = { ...LIBRARY_SPOT, name: '', manufacturer: '  ' };
    await drop(JSON.stringify(dragPayload(anonymous, { name: 'Nope', channels: 0 })), new Vector3(-3, 0, 2));
    const [fixture] = fixturesOf(manager);
    expect(fixture.parent).toBe(layer);
    expect(fixture.rigging).toBeUndefined();
    expect(fixture.gdtfSpec).toBe('Maker@Spot_700.gdtf');
    expect(fixture.position.toArray().map((v) => Number(v.toFixed(4)))).toEqual([-3, 0, 2]);
    expect(fixture.children[0].userData).toMatchObject({ modeIndex: 0, attachmentType: 'ground', parentObjectName: undefined });
    expect(toastTexts()).toEqual(['success: Spot 700 placed (ground)']);
  });

  it.each([
    ['no drag data', null, []],
    ['drag data that is not JSON', '{not json', ['error: Failed to drop fixture: ']],
    ['a fixture type that cannot be read', 'unreadable', ['info: GDTF geometry not found for " Spot@700 " — fixture not placed']],
    ['a file that describes no fixture type', 'empty', ['info: No fixture type in "Maker@Spot_700.gdtf" — fixture not placed']]
  ])('%s places nothing', async (_case, data, toasts) => {
    if (data === 'unreadable') bridge.loadFixture.mockResolvedValue(null);
    const nothing = { name: '', roots: [], dmxModes: [] };
    if (data === 'empty') bridge.loadFixture.mockResolvedValue({ fixture: nothing, sceneObject: new Group(), resourcePaths: [], extractedResources: null });
    const payload = data === 'unreadable' || data === 'empty' ? JSON.stringify(dragPayload(LIBRARY_SPOT, LIBRARY_SPOT.modes[0])) : data;
    const { manager, placed, drop } = editor();
    await drop(payload, new Vector3(0, 0, 0));
    expect(fixturesOf(manager)).toEqual([]);
    expect(placed).not.toHaveBeenCalled();
    expect(toastTexts().map((text) => (text.startsWith('error') ? text.slice(0, 31) : text))).toEqual(toasts);
  });

  // One file is one fixture type, whichever path brings it into the show; its blank-named
  // mode has one name in the library, the tree, the fixture and the patch.
  it('a drop and a switch of the same library fixture give one spec and one mode, a blank-named mode included', async () => {
    const document = { fixtureType: { dmxModes: { dmxModes: [{ name: ' ', channelCount: 16 }, { name: 'Extended', channelCount: 24 }] } } };
    const modes = modesOfDocument(document);
    const file = '/lib/gdtf-files/maker_spot.gdtf';
    const entry = { rid: -1, fixture: 'Spot 700', manufacturer: 'Maker', revision: 'Local', uploader: 'Local', rating: '0', version: '1.2', modes, filePath: file, downloadedAt: 0 };
    const [libraryFixture] = libraryFixtures({ fixtures: [entry], lastUpdate: 0 });
    expect(libraryFixture.modes.map((mode) => mode.name)).toEqual(['Mode 1', 'Extended']);
    bridge.loadFixture.mockImplementation(async () => ({ fixture: { ...SPOT_TYPE, dmxModes: document.fixtureType.dmxModes.dmxModes }, sceneObject: new Group() }));

    const { manager, layer, drop } = editor();
    await drop(JSON.stringify(dragPayload(libraryFixture, libraryFixture.modes[0])), new Vector3(-3, 0, 2));
    const other = makeFixture({ spec: 'Other@Wash.gdtf', mode: 'Basic', modes: [{ name: 'Basic', channels: 8 }] });
    layer.add(other);
    await switchFixtureType(manager, [other], libraryFixture, 'Mode 1');

    const [dropped, switched] = fixturesOf(manager);
    expect(toastTexts()).toEqual(['success: Spot 700 placed (ground)', 'success: Switched 1 fixture to Maker@Spot 700.gdtf — Mode 1']);
    expect([dropped.gdtfSpec, dropped.gdtfMode]).toEqual(['Maker@Spot 700.gdtf', 'Mode 1']);
    expect([switched.gdtfSpec, switched.gdtfMode]).toEqual([dropped.gdtfSpec, dropped.gdtfMode]);
    expect(fixturesOf(manager).map((fixture) => manager.patchManager.getFootprint(fixture))).toEqual([16, 16]);
    expect(collectFixtureTypes(manager).map((type) => [type.gdtfSpec, type.count])).toEqual([['Maker@Spot 700.gdtf', 2]]);
  });

  // The table, the legend and the printed file read the fixture's physical data.
  it.each([
    ['with physical data', { weight: 26.7, legHeight: null, power: 1020, powerFactor: 0.95, connectors: ['PowerCon'] }, [26.7, 1020, 0.95, 'PowerCon']],
    ['without physical data', null, [null, null, null, null]]
  ])('a dropped fixture takes its type\'s physical data at once, %s', async (_case, physical, shown) => {
    bridge.loadFixture.mockImplementation(async () => ({ fixture: { ...SPOT_TYPE, physical }, sceneObject: new Group() }));
    const { manager, drop } = editor();
    await drop(JSON.stringify(dragPayload(LIBRARY_SPOT, LIBRARY_SPOT.modes[0])), new Vector3(-3, 0, 2));
    const [fixture] = fixturesOf(manager);
    expect(fixture.fixturePhysical).toEqual(physical);
    const columns = ['gdtfWeight', 'gdtfPower', 'gdtfPowerFactor', 'gdtfConnectors'].map((id) => getObjectColumn(id)!);
    expect(columns.map((column) => column.get(fixture))).toEqual(shown);
    expect(powerTotal(collectLegendData(manager).fixtureTypes)).toEqual(physical ? { watts: 1020, partial: false } : { watts: 0, partial: true });
  });

  it('a mode the library names but the file lacks is stored as the mode the fixture was built with', async () => {
    const { manager, drop } = editor();
    await drop(JSON.stringify(dragPayload(LIBRARY_SPOT, { name: 'Default', channels: 0 })), new Vector3(-3, 0, 2));
    expect(fixturesOf(manager)[0].gdtfMode).toBe('Standard');
  });

  it('dragging over dims the canvas and leaving restores it', () => {
    const { dom } = editor();
    const over = Object.assign(new Event('dragover', { cancelable: true }), { dataTransfer: { dropEffect: 'none' } });
    dom.canvas.dispatchEvent(over);
    expect([dom.canvas.style.opacity, over.defaultPrevented, over.dataTransfer.dropEffect]).toEqual(['0.7', true, 'copy']);
    dom.canvas.dispatchEvent(new Event('dragleave'));
    expect(dom.canvas.style.opacity).toBe('1');
  });
});
