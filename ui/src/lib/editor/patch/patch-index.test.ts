import { Group } from 'three';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SceneManager } from '../core';
import { deleteSelection } from '../page/scene-keys';
import { MVRFixture, type MVRLayer } from '../scene-model';
import { commitCellsThroughHistory } from '../table/cell-commit';
import { objectColumns } from '../columns/columns';
import { installFakeDom } from '../testing/fake-dom';
import { fixtureOf } from '../testing/fixtures';
import { HeldIds } from './fixture-id-numbering';
import { collectFixtures } from './fixture-walk';
import { FreeSlotIndex } from './free-slots';
import { PatchIndex } from './patch-index';
import { placementsOf } from './placements';

afterEach(() => vi.unstubAllGlobals());

const TYPES = ['Maker@A', 'Maker@B'];

// What a run plans from: the first free place per footprint and start universe, which IDs are
// held, and the fixtures of each type.
function planFrom(free: FreeSlotIndex, held: HeldIds, ofType: (key: string) => ReadonlySet<MVRFixture>) {
  const stranger = new MVRFixture();
  return {
    slots: [1, 2, 3, 4].flatMap((universe) => [1, 4, 12, 48].map((footprint) => free.find(footprint, universe))),
    held: Array.from({ length: 1300 }, (_, id) => id).filter((id) => held.heldByOthers(id, stranger)),
    types: TYPES.map((key) => [...ofType(key)].map((fixture) => fixture.uuid).sort())
  };
}

// The same worked out from a walk of the whole show.
function planFromWalk(sceneManager: SceneManager) {
  const all = collectFixtures(sceneManager);
  const typeKey = (fixture: MVRFixture) => sceneManager.patchManager.numbering.typeKey(fixture);
  return planFrom(new FreeSlotIndex(placementsOf(all)), new HeldIds(all), (key) => new Set(all.filter((fixture) => typeKey(fixture) === key)));
}

function show() {
  const dom = installFakeDom();
  const sceneManager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
  const [a, b] = ['A', 'B'].map((name) => sceneManager.createLayer(name) as MVRLayer);
  const spots = Array.from({ length: 10 }, (_, k) => fixtureOf(4, { name: `Spot ${k + 1}`, spec: TYPES[0], at: [1, 1 + 4 * k], id: 101 + k }));
  const washes = Array.from({ length: 5 }, (_, k) => fixtureOf(12, { name: `Wash ${k + 1}`, spec: TYPES[1], at: [2, 1 + 12 * k], id: 201 + k }));
  a.add(...spots);
  b.add(...washes);
  const typeKey = (fixture: MVRFixture) => sceneManager.patchManager.numbering.typeKey(fixture);
  const index = new PatchIndex(sceneManager, typeKey);
  return { sceneManager, index, a, b, spots, washes };
}

type Show = ReturnType<typeof show>;

const idColumn = objectColumns.find((column) => column.id === 'fixtureID')!;
const patchColumn = objectColumns.find((column) => column.id === 'patch')!;

// Each step changes the show the way the editor does; they run in this order.
const steps: [string, (show: Show) => void][] = [
  ['nothing yet', () => {}],
  ['a duplicate of a selection, patched first', ({ sceneManager, spots, washes }) => {
    sceneManager.selection.selectMultiple([spots[0], spots[1], washes[0]]);
    sceneManager.cloneManager.duplicate();
  }],
  ['its undo', ({ sceneManager }) => sceneManager.history.undo()],
  ['its redo', ({ sceneManager }) => sceneManager.history.redo()],
  ['a linear array of the selection in the gizmo group', ({ sceneManager, spots }) => {
    sceneManager.selection.selectMultiple(spots.slice(2, 6));
    sceneManager.cloneManager.linearArray('x', 3, 0.5);
  }],
  ['deleting the selection', ({ sceneManager }) => deleteSelection(sceneManager)],
  ['its undo', ({ sceneManager }) => sceneManager.history.undo()],
  ['a new address', ({ sceneManager, spots }) => sceneManager.patchManager.setAddress(spots[7], 3, 100)],
  ['a universe shift', ({ sceneManager, washes }) => sceneManager.patchManager.shiftUniverse(washes.slice(1, 3), 1)],
  ['cleared addresses and their undo, then cleared again', ({ sceneManager, spots }) => {
    sceneManager.patchManager.clearAddresses(spots.slice(8));
    sceneManager.history.undo();
    sceneManager.patchManager.clearAddresses([spots[9]]);
  }],
  ['a renumbered type', ({ sceneManager }) => sceneManager.patchManager.renumberType(TYPES[0])],
  ['an ID typed into the table', ({ sceneManager, washes }) => {
    commitCellsThroughHistory(sceneManager, idColumn, [{ obj: washes[4], value: 1234 }]);
  }],
  ['a patch typed into the table', ({ sceneManager, spots }) => {
    commitCellsThroughHistory(sceneManager, patchColumn, [{ obj: spots[6], value: { universe: 4, address: 200 } }]);
  }],
  ['another fixture type', ({ spots }) => (spots[3].gdtfSpec = TYPES[1])],
  ['a model of more channels arriving', ({ washes }) => {
    const model = washes[3].children.find((child) => child.userData.isGDTFFixture)!;
    washes[3].remove(model);
    const larger = new Group();
    larger.userData = { isGDTFFixture: true, fixtureData: { modes: [{ name: 'Mode 1', channels: 48 }] } };
    washes[3].add(larger);
  }],
  ['a deleted layer', ({ sceneManager, b }) => {
    sceneManager.clearSelection();
    sceneManager.deleteLayer(b.uuid);
  }],
  ['a fixture added straight under the scene', ({ sceneManager }) => {
    sceneManager.add(fixtureOf(20, { spec: TYPES[1], at: [1, 300], id: 250 }));
  }]
];

describe('patch index', () => {
  it('plans as a walk of the whole show would, through copies, deletes, undo, redo, repatching and renumbering', () => {
    const rig = show();
    const { index } = rig;
    for (const [name, step] of steps) {
      step(rig);
      const plan = planFrom(index.freeSlots(), index.heldIds(), (key) => index.fixturesOfType(key));
      expect({ step: name, ...plan }).toEqual({ step: name, ...planFromWalk(rig.sceneManager) });
    }
  });

  it("a run's takes and added IDs stay out of the index", () => {
    const { index, spots } = show();
    const copy = new MVRFixture();
    const free = index.freeSlots();
    free.take(copy, { universe: 1, address: 41 }, 8);
    free.leaveOut(spots[0]);
    const held = index.heldIds();
    copy.fixtureIDNumeric = 111;
    held.add(copy);
    expect([free.find(8), held.heldByOthers(111, spots[0])]).toEqual([{ break: 0, universe: 1, address: 49 }, true]);
    expect([index.freeSlots().find(4), index.heldIds().heldByOthers(111, spots[0])]).toEqual([{ break: 0, universe: 1, address: 41 }, false]);
  });
});
