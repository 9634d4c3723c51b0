import { BoxGeometry, Mesh, Vector3, type Object3D } from 'three';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { readTransformValues, applyTransformValues } from '../cards/property-form';
import { getObjectColumn } from '../columns/columns';
import type { SceneManager } from '../core/scene-manager';
import { MVRFixture, MVRLayer, MVRTruss } from '../scene-model';
import { loadShowDocument, serializeShow } from '../show-document';
import { SHOW_RECORD, asFile, newSceneManager, silenceConsole, stubEmptyStorage } from '../show-document/show-fixture.testing';
import { applyBulkEdit } from '../table/bulk-edit';
import { applyCellCommit, commitCellThroughHistory } from '../table/cell-commit';

vi.mock('$lib/services/gdtf-bridge', () => ({ GDTFBridgeService: { loadFixture: vi.fn(), configureLighting: vi.fn() } }));

type Axis = 'x' | 'y' | 'z';
const column = (axis: Axis) => getObjectColumn(`position${axis.toUpperCase()}`)!;

let toasts: string[];
let sceneManager: SceneManager;

beforeEach(() => {
  silenceConsole();
  stubEmptyStorage();
  toasts = [];
  sceneManager = newSceneManager({ onNotice: (text) => void toasts.push(text) });
});

afterEach(() => {
  sceneManager.dispose();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const cube = (name: string, at: [number, number, number]): MVRFixture => {
  const fixture = new MVRFixture(name);
  fixture.add(new Mesh(new BoxGeometry(0.2, 0.2, 0.2)));
  fixture.position.set(...at);
  return fixture;
};

// A 10 m truss along X at 6 m, and a spot hanging 0.5 m below it and 0.2 m in front.
function rig() {
  const layer = new MVRLayer('Rig');
  const truss = new MVRTruss('Front Truss');
  truss.length = 10;
  truss.position.set(0, 6, 0);
  const spot = cube('Spot', [2, 5.5, 0.2]);
  layer.add(truss, spot);
  sceneManager.add(layer);
  sceneManager.riggingManager.attach(spot, truss);
  return { layer, truss, spot };
}

const worldOf = (object: Object3D) => object.getWorldPosition(new Vector3()).toArray();

function expectClose(actual: number[], expected: number[]) {
  actual.forEach((value, i) => expect(value).toBeCloseTo(expected[i], 6));
}

// Every way an edit sets a place, each moving the spot's origin along one world axis to `to`.
type Caller = (spot: MVRFixture, axis: Axis, to: number) => void;

const callers: [string, Caller][] = [
  ['a Scene-table cell', (spot, axis, to) => applyCellCommit(sceneManager, column(axis), spot, to, false)],
  [
    'a property card',
    (spot, axis, to) => {
      const opened = readTransformValues(spot);
      applyTransformValues(spot, { ...opened, [`p${axis}`]: to }, opened);
    }
  ],
  [
    'align',
    (spot, axis, to) => {
      const reference = cube('Reference', [0, 0, 0]);
      reference.position[axis] = to;
      spot.parent!.add(reference);
      sceneManager.selection.selectMultiple([spot, reference]);
      sceneManager.align(axis, to > worldOf(spot)[{ x: 0, y: 1, z: 2 }[axis]] ? 'max' : 'min');
      sceneManager.selection.clearSelection();
    }
  ],
  ['a paste of values', (spot, axis, to) => applyBulkEdit(sceneManager, column(axis), [spot], { kind: 'broadcast', value: to })],
  [
    // The spot stood at `to` when a cell edit moved it; it was hung on the truss since.
    'an undo',
    (spot, axis, to) => {
      const rigging = sceneManager.riggingManager;
      const record = structuredClone(spot.rigging!);
      const truss = sceneManager.getObjectByProperty('uuid', record.trussUuid)!;
      const start = spot.position[axis];
      rigging.detach(spot);
      spot.position[axis] = to;
      commitCellThroughHistory(sceneManager, column(axis), spot, start);
      rigging.attach(spot, truss, record.localPosition, record.localRotation);
      sceneManager.history.undo();
    }
  ]
];

// The show saved and opened again: where its objects stand then.
async function reopened(uuid: string): Promise<number[]> {
  const document = asFile(serializeShow(sceneManager, SHOW_RECORD));
  const opened = newSceneManager();
  await loadShowDocument(opened, document);
  const object = opened.getObjectByProperty('uuid', uuid)!;
  const place = worldOf(object);
  opened.dispose();
  return place;
}

describe('a place set for an object hanging on a truss', () => {
  it.each(callers)('by %s on the truss line slides along it, clamped to its ends; the reopened show agrees', async (_, move) => {
    const { truss, spot } = rig();
    for (const [to, along] of [[3, 3], [-9, -5]]) {
      move(spot, 'x', to);
      expect(spot.rigging?.trussUuid).toBe(truss.uuid);
      expectClose(spot.rigging!.localPosition, [along, -0.5, 0.2]);
      expectClose(worldOf(spot), [along, 5.5, 0.2]);
      expectClose(await reopened(spot.uuid), [along, 5.5, 0.2]);
    }
    truss.position.z = 1;
    sceneManager.handleTransformChange([truss]);
    expectClose(worldOf(spot), [-5, 5.5, 1.2]);
    await Promise.resolve();
    expect(toasts).toEqual([]);
  });

  it.each(callers)('by %s off the truss line lets go of the truss and says so', async (_, move) => {
    const { truss, spot } = rig();
    move(spot, 'y', 4);
    expect(spot.rigging).toBeUndefined();
    expect(sceneManager.riggingManager.getRiggedFixtures(truss.uuid)).toEqual([]);
    expectClose(worldOf(spot), [2, 4, 0.2]);
    expectClose(await reopened(spot.uuid), [2, 4, 0.2]);
    truss.position.z = 1;
    sceneManager.handleTransformChange([truss]);
    expectClose(worldOf(spot), [2, 4, 0.2]);
    await Promise.resolve();
    expect(toasts).toEqual(['Spot detached from Front Truss']);
  });
});

describe('rigged places and the undo history', () => {
  it('undoing an edit that took a spot off its truss hangs it back on at its place; redo lets go again', async () => {
    const { truss, spot } = rig();
    const record = structuredClone(spot.rigging);
    commitCellThroughHistory(sceneManager, column('z'), spot, 3);
    expect(spot.rigging).toBeUndefined();
    await Promise.resolve();
    sceneManager.history.undo();
    expect(spot.rigging).toEqual(record);
    expect(sceneManager.riggingManager.getRiggedFixtures(truss.uuid)).toEqual([spot]);
    expectClose(worldOf(spot), [2, 5.5, 0.2]);
    sceneManager.history.redo();
    expect(spot.rigging).toBeUndefined();
    expectClose(worldOf(spot), [2, 5.5, 3]);
    await Promise.resolve();
    expect(toasts).toEqual(['Spot detached from Front Truss', 'Spot detached from Front Truss']);
  });

  it('undoing an align that slid spots along their truss puts them back on their earlier places', () => {
    const { layer, truss, spot } = rig();
    const wash = cube('Wash', [-3, 5.5, 0.2]);
    layer.add(wash);
    sceneManager.riggingManager.attach(wash, truss);
    sceneManager.selection.selectMultiple([spot, wash]);
    sceneManager.align('x', 'center');
    sceneManager.selection.clearSelection();
    expectClose([spot.rigging!.localPosition[0], wash.rigging!.localPosition[0]], [-0.5, -0.5]);
    sceneManager.history.undo();
    expectClose([spot.rigging!.localPosition[0], wash.rigging!.localPosition[0]], [2, -3]);
    expectClose(worldOf(wash), [-3, 5.5, 0.2]);
  });

  it('one edit that takes several objects off a truss says so once', async () => {
    const { layer, truss, spot } = rig();
    const wash = cube('Wash', [-3, 5.5, 0.2]);
    layer.add(wash);
    sceneManager.riggingManager.attach(wash, truss);
    applyBulkEdit(sceneManager, column('y'), [spot, wash], { kind: 'broadcast', value: 1 });
    await Promise.resolve();
    expect(toasts).toEqual(['2 objects detached from Front Truss']);
  });
});

describe('a truss whose place an edit sets', () => {
  it('carries what hangs on it, from a cell, a card or a distribution along another truss, and back on undo', async () => {
    const { layer, truss, spot } = rig();
    applyCellCommit(sceneManager, column('z'), truss, 2, false);
    expectClose(worldOf(spot), [2, 5.5, 2.2]);
    const opened = readTransformValues(truss);
    applyTransformValues(truss, { ...opened, rz: 90 }, opened);
    expectClose(worldOf(spot), [0.5, 8, 2.2]);
    expectClose(await reopened(spot.uuid), [0.5, 8, 2.2]);

    const grid = new MVRTruss('Grid');
    grid.length = 12;
    grid.position.set(0, 9, 0);
    layer.add(grid);
    sceneManager.selection.selectMultiple([truss]);
    sceneManager.cloneManager.distributeOnTruss(grid);
    expectClose(worldOf(truss), [0, 9, 0]);
    expectClose(worldOf(spot), [0.5, 11, 0.2]);
    sceneManager.history.undo();
    expectClose(worldOf(truss), [0, 6, 2]);
    expectClose(worldOf(spot), [0.5, 8, 2.2]);
    expect(spot.rigging?.trussUuid).toBe(truss.uuid);
  });

  it('a turn typed for a hanging spot becomes its turn on the truss', async () => {
    const { truss, spot } = rig();
    applyCellCommit(sceneManager, getObjectColumn('rotationY')!, spot, 30, false);
    expectClose(spot.rigging!.localRotation, [0, Math.PI / 6, 0]);
    truss.position.x = 1;
    sceneManager.handleTransformChange([truss]);
    expect(spot.rotation.y).toBeCloseTo(Math.PI / 6, 6);
    expectClose(worldOf(spot), [3, 5.5, 0.2]);
  });
});
