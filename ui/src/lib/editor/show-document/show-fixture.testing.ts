import { memoryStorage } from '$lib/services/test-support';
import { Group } from 'three';
import { vi } from 'vitest';
import { SceneManager, type SceneManagerConfig } from '../core';
import {
  MVRClass,
  MVRFixture,
  MVRFocusPoint,
  MVRGroupObject,
  MVRLayer,
  MVRPosition,
  MVRProjector,
  MVRSceneObject,
  MVRSupport,
  MVRTruss,
  MVRVideoScreen
} from '../scene-model';
import { installFakeDom } from '../testing/fake-dom';

export const SHOW_RECORD = { name: 'Spring Tour', created: '2026-03-01T10:00:00.000Z' };
export const SPOT_TYPE = { dmxModes: [{ name: 'Standard', channelCount: 16 }], physical: null, shortName: 'SPT' };
export const SPOT_FILE = '/data/KALVERIN_data/fixture library/gdtf-files/Maker@Spot.gdtf';

export function newSceneManager(config: Partial<SceneManagerConfig> = {}): SceneManager {
  const dom = installFakeDom();
  return new SceneManager({ ...config, canvas: dom.canvas, renderer: dom.renderer });
}

// What the fixture-type service hands back for the spot: a model group and its type.
export function spotLoadResult(usedPlaceholderGeometry = false) {
  const sceneObject = new Group();
  sceneObject.name = 'Spot';
  sceneObject.userData.usedPlaceholderGeometry = usedPlaceholderGeometry || undefined;
  return { fixture: SPOT_TYPE, sceneObject, resourcePaths: [], extractedResources: null };
}

function spotModel(id: string): Group {
  const model = new Group();
  model.name = 'Spot';
  model.userData = {
    id,
    isGDTFFixture: true,
    gdtfFilePath: SPOT_FILE,
    fixtureData: { manufacturer: 'Maker', name: 'Spot', modes: [{ name: 'Standard', channels: 16 }] },
    modeIndex: 0,
    attachmentType: 'truss',
    parentObjectName: 'Front Truss'
  };
  return model;
}

function spot(name: string, id: number, universe: number, model: string): MVRFixture {
  const fixture = new MVRFixture(name);
  fixture.setGDTF('Maker@Spot.gdtf', 'Standard');
  fixture.fixtureIDNumeric = id;
  fixture.addresses = [{ break: 0, universe, address: 1 + id }];
  fixture.fixturePhysical = null;
  fixture.shortName = 'SPT';
  fixture.setColor(0.3127, 0.329, 1);
  fixture.add(spotModel(model));
  return fixture;
}

function modelTruss(): MVRTruss {
  const truss = MVRTruss.build({ name: 'Front Truss', trussSource: 'mvr-geometry', length: 6 });
  truss.userData.geometry = { kind: 'import', relativePath: 'front-truss_1700000000000.glb', format: 'glb' };
  truss.frameCorrection = [0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1];
  truss.applyRigRails({ chords: [{ y: 0.15, z: 0.15 }, { y: -0.15, z: 0.15 }], radius: 0.02, span: [-3, 3], rigable: true });
  truss.fixtureIDNumeric = 7;
  truss.position.set(0, 6, -2);
  return truss;
}

// A show holding every object kind, two layers, a group, a truss with rails and three fixtures.
export function buildFixtureShow(sceneManager: SceneManager): void {
  const warm = new MVRClass('Warm', '11111111-1111-4111-8111-111111111111');
  warm.userData.classColor = '#ff8800';
  const position = new MVRPosition('FOH', '22222222-2222-4222-8222-222222222222');
  const rig = new MVRLayer('Rig');
  const floor = new MVRLayer('Floor Grid');
  floor.visible = false;
  sceneManager.add(warm, position, rig, floor);

  const truss = modelTruss();
  truss.setMVRPosition(position.uuid);
  const pipe = MVRTruss.build({ name: 'Pipe Helper', shape: 'pipe', length: 4 });
  pipe.rotation.set(0, Math.PI / 2, 0);
  const group = new MVRGroupObject('Spots');
  const [a, b, c] = [spot('Spot 1', 101, 1, 'm-1'), spot('Spot 2', 102, 1, 'm-2'), spot('Spot 3', 103, 2, 'm-3')];
  a.setClass(warm.uuid);
  a.position.set(-1, 5.7, -2);
  b.position.set(1, 5.7, -2);
  c.visible = false;
  group.add(a, b);
  rig.add(truss, pipe, group, c);

  const support = new MVRSupport('Motor');
  support.setChainLength(5);
  support.fixtureIDNumeric = 1;
  const screen = new MVRVideoScreen('LED Wall');
  screen.addSource({ value: 'Media 1', linkedGeometry: 'screen' });
  const projector = new MVRProjector('Beamer');
  const focus = new MVRFocusPoint();
  focus.name = '';
  const box = new MVRSceneObject('Riser');
  box.materialColor = '#444444';
  box.userData.geometry = { kind: 'import', relativePath: 'riser_1700000000001.glb', format: 'glb' };
  const ruler = new MVRSceneObject('Ruler');
  ruler.userData.kalverin = { isRuler: true, startPoint: [0, 0, 0], endPoint: [4, 0, 0], plane: 'xz', tickSpacing: 1 };
  floor.add(support, screen, projector, focus, box, ruler);
  b.setFocus(focus.uuid);

  sceneManager.riggingManager.attach(a, truss);
  sceneManager.layerManager.setActiveLayer(rig.uuid);
  sceneManager.saveCamera('Front');
  sceneManager.tableSetupManager.fromJSON([{ id: 'setup-1', name: 'Patch', visibleColumnIds: ['mvrName', 'patch'], sort: [], filters: {} }]);
  sceneManager.labelManager.setConfig({ enabled: true, slots: [{ position: 'top', columns: [{ id: 'mvrName', color: '#ffffff' }] }] });
  sceneManager.viewManager.loadAll([{ ...sceneManager.viewManager.captureSnapshot(), id: 'view-1', name: 'Wide' }]);
  sceneManager.viewManager.setActiveViewId('view-1');
  sceneManager.setGridSize(30);
  sceneManager.UI.setDrawer('scene', true);
}

// The document as the file holds it.
export const asFile = <T>(value: T): T => JSON.parse(JSON.stringify(value));

// What two saves of one show may differ in: the time of saving and the snapshot's identity.
export function withoutSaveStamps(document: object): object {
  const copy = asFile(document) as Record<string, any>;
  delete copy.modifiedAt;
  delete copy.lastViewState.id;
  delete copy.lastViewState.createdAt;
  delete copy.lastViewState.camera.id;
  return copy;
}

export const silenceConsole = () => {
  for (const level of ['info', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => {});
};

// A page with no data folder chosen yet.
export const stubEmptyStorage = () => vi.stubGlobal('localStorage', memoryStorage());
