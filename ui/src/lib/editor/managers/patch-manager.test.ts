import { afterEach, describe, expect, it, vi } from 'vitest';
import { LinearArrayCommand } from '../commands';
import { SceneManager } from '../core/scene-manager';
import { showChange } from './show-change';
import type { MVRFixture } from '../scene-model';
import { installFakeDom } from '../testing/fake-dom';
import { fixtureOf, makeFixture } from '../testing/fixtures';
import { patchRig } from '../testing/patch-scene';

const at = (fixture: MVRFixture) => fixture.addresses.map((a) => `${a.universe}.${a.address}`).join(' ');
const ids = (fixture: MVRFixture) => [fixture.fixtureID, fixture.fixtureIDNumeric, fixture.unitNumber];

describe('patch queries', () => {
  it('two 16-channel fixtures at 1.001 and 1.010 collide on channels 10 to 16, one record each', () => {
    const a = fixtureOf(16, { at: [1, 1] });
    const b = fixtureOf(16, { at: [1, 10] });
    const { patch } = patchRig([a, b, fixtureOf(4, { at: [2, 10] })]);
    const expected = [10, 11, 12, 13, 14, 15, 16].map((c) => ({ universe: 1, startChannel: c, endChannel: c, fixtures: [a, b] }));
    expect(patch.getCollisions()).toEqual(expected);
    expect(patch.getCollisionsForFixture(b)).toEqual(expected);
  });

  it('collisions count channels past 512; the occupancy map stops at 512 and gives shared channels to the later fixture', () => {
    const a = fixtureOf(5, { at: [3, 510] });
    const b = fixtureOf(4, { at: [3, 512] });
    const c = fixtureOf(1, { at: [4, 1] });
    const { patch } = patchRig([c, a, b]);
    expect(patch.getCollisions().map((x) => [x.universe, x.startChannel])).toEqual([[3, 512], [3, 513], [3, 514]]);
    expect(patch.getCollisionsForFixture(c)).toEqual([]);
    expect([...patch.getOccupancyMap(3)]).toEqual([[510, a], [511, a], [512, b]]);
  });

  it('lists universes in order with the sum of their footprints, over 512 included', () => {
    const fixtures = [fixtureOf(300, { at: [2, 1] }), fixtureOf(4, { at: [1, 1] }), fixtureOf(300, { at: [2, 100] }), makeFixture()];
    const { patch } = patchRig(fixtures);
    expect(patch.getUniverses()).toEqual([
      { universe: 1, usedChannels: 4, fixtures: [fixtures[1]] },
      { universe: 2, usedChannels: 600, fixtures: [fixtures[0], fixtures[2]] }
    ]);
    expect(patch.getPatchedFixtures()).toEqual(fixtures.slice(0, 3));
  });

  it('finds fixtures anywhere in the show in tree order', () => {
    const [a, b, c, d, nested] = [fixtureOf(1), fixtureOf(1), fixtureOf(1), fixtureOf(1), fixtureOf(1)];
    const { show, patch } = patchRig([a, b, c]);
    a.add(nested);
    show.add(d);
    expect(patch.getAllFixtures()).toEqual([a, nested, b, c, d]);
  });

  it.each([
    ['a 16-channel search after 1.001–1.020', [[1, 20]], 16, [1, 21]],
    ['a 20-channel search with universe 1 taken up to 1.499', [[1, 499]], 20, [2, 1]]
  ] as [string, [number, number][], number, [number, number]][])('%s', (_name, taken, footprint, expected) => {
    const { patch } = patchRig(taken.map(([u, n]) => fixtureOf(n, { at: [u, 1] })));
    expect(patch.findNextFreeSlot(footprint)).toEqual({ break: 0, universe: expected[0], address: expected[1] });
  });
});

describe('automatic patching', () => {
  it('three unpatched 10-channel fixtures of a new type go to 1.001, 1.011, 1.021 as IDs 101 to 103, in one step', () => {
    const fixtures = [fixtureOf(10), fixtureOf(10), fixtureOf(10)];
    const { patch, history } = patchRig(fixtures);
    patch.autoPatch(fixtures);
    expect(fixtures.map(at)).toEqual(['1.1', '1.11', '1.21']);
    expect(fixtures.map(ids)).toEqual([['101', 101, 101], ['102', 102, 102], ['103', 103, 103]]);
    expect(history.undoStack.map((c) => c.label)).toEqual(['Auto-patch 3 fixture(s)']);
    history.undo();
    expect(fixtures.map(at)).toEqual(['', '', '']);
    expect(fixtures.map(ids)).toEqual([['', 0, 0], ['', 0, 0], ['', 0, 0]]);
  });

  it.each([
    ['new fixtures follow the highest ID in the block', [101, 103], [undefined, undefined], [104, 105]],
    ["a fixture's own old ID does not count as taken", [], [101, undefined], [101, 102]],
    ['the IDs of the fixtures still to come count', [], [undefined, 102], [103, 104]],
    ['IDs outside the block play no part', [250, 99], [undefined], [101]]
  ] as [string, number[], (number | undefined)[], number[]][])('%s', (_name, held, patched, expected) => {
    const fixtures = patched.map((id) => fixtureOf(4, { id }));
    const { patch } = patchRig([...held.map((id) => fixtureOf(4, { id })), ...fixtures]);
    patch.autoPatch(fixtures);
    expect(fixtures.map((f) => f.fixtureIDNumeric)).toEqual(expected);
  });

  it('after a change of scheme hands out no ID that a fixture of another type holds', () => {
    const other = Array.from({ length: 3 }, (_, k) => fixtureOf(4, { spec: 'Other', id: 101 + k }));
    const fresh = [fixtureOf(4), fixtureOf(4)];
    const { patch } = patchRig([...other, ...fresh]);
    patch.setIdScheme('XY');
    patch.numbering.getOrAssignEntry('Maker@Type');
    expect(patch.setTypeNumber('Other', 10)).toEqual({ ok: true });
    patch.setIdScheme('X0Y');
    patch.autoPatch([fresh[0]]);
    patch.autoPatchOne(fresh[1]);
    expect(fresh.map((f) => f.fixtureIDNumeric)).toEqual([104, 105]);
  });

  it("two fixtures at 1.001 and 1.011 patched again from 1.001 move to 1.021 and 1.031: the fixtures' own old channels count", () => {
    const fixtures = [fixtureOf(10, { at: [1, 1] }), fixtureOf(10, { at: [1, 11] })];
    const { patch } = patchRig(fixtures);
    patch.autoPatch(fixtures);
    expect(fixtures.map(at)).toEqual(['1.21', '1.31']);
  });

  it('frees the old channels of the fixtures already placed in the run', () => {
    const first = fixtureOf(10, { at: [1, 21] });
    const second = fixtureOf(10);
    const { patch } = patchRig([first, second]);
    patch.autoPatch([first, second], 1, 11);
    expect([at(first), at(second)]).toEqual(['1.11', '1.21']);
  });

  it('never goes back behind the cursor, wraps past 512 and stops at universe 1024 keeping what it placed', () => {
    const big = [fixtureOf(300), fixtureOf(300), fixtureOf(300)];
    const { patch } = patchRig([fixtureOf(5, { at: [1, 1] }), ...big]);
    patch.autoPatch(big, 1, 6);
    expect(big.map(at)).toEqual(['1.6', '2.1', '3.1']);
    const last = [fixtureOf(10), fixtureOf(10), fixtureOf(600)];
    const rig = patchRig(last);
    rig.patch.autoPatch(last, 1024, 500);
    expect(last.map(at)).toEqual(['1024.500', '', '']);
    expect(rig.history.undoStack.map((c) => c.label)).toEqual(['Auto-patch 1 fixture(s)']);
  });

  it('without numbering the fixtures keep their IDs; with nothing placed nothing is stacked', () => {
    const fixtures = [fixtureOf(10, { id: 7 }), fixtureOf(10)];
    fixtures[1].setFixtureID('A1', 0);
    fixtures[0].unitNumber = 3;
    const { patch, history } = patchRig(fixtures);
    patch.autoPatch(fixtures, 2, 1, { withNumbering: false });
    expect(fixtures.map(at)).toEqual(['2.1', '2.11']);
    expect(fixtures.map(ids)).toEqual([['7', 7, 3], ['A1', 0, 0]]);
    patch.autoPatch([fixtureOf(10)], 1025);
    expect(history.undoStack).toHaveLength(1);
  });

  it('new fixtures are patched on add only when they are unpatched fixtures and the mode is on', () => {
    const { patch, history, dirtyMarks } = patchRig([fixtureOf(10, { at: [1, 1] })]);
    const fresh = fixtureOf(10);
    patch.onFixtureAdded(fresh);
    expect([at(fresh), fresh.fixtureIDNumeric]).toEqual(['1.11', 101]);
    patch.onFixtureAdded(fixtureOf(10, { at: [5, 5] }));
    patch.setAutoPatchOnAdd(false);
    patch.onFixtureAdded(fixtureOf(10));
    expect([history.undoStack.length, patch.isAutoPatchOnAdd(), dirtyMarks()]).toEqual([1, false, 2]);
  });

  it('redoing an array re-patches its fixture copies inside the array step and keeps the redo side', () => {
    const source = fixtureOf(10, { at: [1, 1] });
    const { layer, patch, history } = patchRig([source]);
    const copies = [source.clone(), source.clone()];
    for (const copy of copies) copy.addresses = [];
    const command = new LinearArrayCommand(copies, [layer, layer], () => {}, patch.onObjectsAdded);
    history.do(command);
    patch.shiftUniverse([source], 1);
    history.undo();
    history.undo();
    expect(copies.map(at)).toEqual(['', '']);
    history.redo();
    expect(copies.map(at)).toEqual(['1.11', '1.21']);
    expect(history.redoStack.map((c) => c.label)).toEqual(['Shift universe by +1 (1 fixtures)']);
    history.redo();
    history.undo();
    history.undo();
    expect([copies.map((c) => c.parent), copies.map(at)]).toEqual([[null, null], ['', '']]);
  });
});

describe('setting, shifting, remapping and clearing', () => {
  it.each([
    ['where it fits, overlapping or not', [[1, 1, 20]], 16, [1, 5], [1, 5]],
    ['a 16-channel fixture at 1.500 goes to the first free place of universe 2 or later', [[2, 1, 10]], 16, [1, 500], [2, 11]],
    ['with no free place, at the end of the asked universe', [], 16, [1, 500], [1, 497], true],
    // Such a fixture once never fitted; it is now patched as a whole universe.
    ['a fixture of more than 512 channels takes the next whole universe', [], 600, [3, 2], [4, 1]]
  ] as [string, [number, number, number][], number, [number, number], [number, number], boolean?][])(
    '%s',
    (_name, taken, footprint, asked, expected, fillAll) => {
      const others = taken.map(([u, a, n]) => fixtureOf(n, { at: [u, a] }));
      if (fillAll) for (let u = 2; u <= 1024; u++) others.push(fixtureOf(512, { at: [u, 1] }));
      const fixture = fixtureOf(footprint);
      const { patch, history } = patchRig([...others, fixture]);
      const slot = patch.setAddress(fixture, ...asked);
      expect(slot).toEqual({ break: 0, universe: expected[0], address: expected[1] });
      expect(at(fixture)).toBe(expected.join('.'));
      expect(history.undoStack.map((c) => c.label)).toEqual([`Set address ${expected.join('.')}`]);
    }
  );

  it.each([
    ['no fixtures to shift', (p: Patch) => p.patch.shiftUniverse([], 1)],
    ['a universe shift by 0', (p: Patch) => p.patch.shiftUniverse(p.fixtures, 0)],
    ['a channel shift by 0', (p: Patch) => p.patch.shiftChannel(p.fixtures, 0)],
    ['a remap onto itself', (p: Patch) => p.patch.remapUniverse(1, 1)],
    ['a remap of an empty universe', (p: Patch) => p.patch.remapUniverse(9, 1)],
    ['clearing unpatched fixtures', (p: Patch) => p.patch.clearAddresses([p.fixtures[2]])]
  ])('%s changes nothing', (_name, act) => {
    const rig = patchRig([fixtureOf(1, { at: [1, 1] }), fixtureOf(1, { at: [2, 1] }), fixtureOf(1)]);
    const run: Patch = { ...rig, fixtures: rig.patch.getAllFixtures() };
    act(run);
    expect(rig.history.canUndo()).toBe(false);
  });

  it('remaps the fixtures whose first address is in the universe and clears only patched fixtures', () => {
    const first = fixtureOf(1, { at: [3, 1] });
    const second = fixtureOf(1, { at: [1, 9] });
    second.addresses.push({ break: 0, universe: 3, address: 4 });
    const { patch, history } = patchRig([first, second, fixtureOf(1)]);
    patch.remapUniverse(3, 5);
    expect([at(first), at(second)]).toEqual(['5.1', '1.9 3.4']);
    patch.clearAddresses(patch.getAllFixtures());
    expect(history.undoStack.map((c) => c.label)).toEqual(['Remap U3 → U5', 'Clear addresses (2 fixtures)']);
  });

  it('every command, its undo and every setter mark the show dirty with what they changed', () => {
    const fixture = fixtureOf(1, { at: [1, 1] });
    const { patch, history, changes } = patchRig([fixture]);
    patch.shiftChannel([fixture], 3);
    history.undo();
    patch.setIdScheme('XY');
    patch.setTypeNumber('Maker@Type', 0);
    patch.setTypeNumber('Maker@Type', 4);
    expect(changes).toEqual([showChange.stored([fixture]), showChange.stored([fixture]), showChange.records(), showChange.records()]);
  });
});

type Patch = ReturnType<typeof patchRig> & { fixtures: MVRFixture[] };

describe('the scene manager', () => {
  afterEach(() => vi.unstubAllGlobals());

  it("holds a patch manager on its own settings whose changes mark the show dirty", () => {
    const dom = installFakeDom();
    const manager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
    const fixture = fixtureOf(8);
    manager.add(fixture);
    manager.patchManager.autoPatch([fixture]);
    expect([at(fixture), manager.hasUnsavedChanges()]).toEqual(['1.1', true]);
    expect(manager.settings.toJSON().patchNumbering).toEqual({ scheme: 'X0Y', types: { 'Maker@Type': { typeNumber: 1, nextFree: 102 } } });
    manager.dispose();
  });
});
