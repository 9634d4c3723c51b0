import type { Object3D } from 'three';
import { describe, expect, it } from 'vitest';
import { MVRTruss, type MVRFixture } from '../scene-model';
import { fixtureOf, makeFixture } from '../testing/fixtures';
import { BulkEditController } from './bulk-edit-controller.svelte';
import { parseBulkText, spreadRange } from './bulk-edit';
import { applyCellCommit } from './cell-commit';
import { getObjectColumn } from '../columns/columns';
import { tableScene } from './table.testing';

const column = (id: string) => getObjectColumn(id)!;

function bulkRig(objects: Object3D[]) {
  const rig = tableScene();
  const layer = rig.manager.createLayer('Main');
  layer.add(...objects);
  let updates = 0;
  rig.manager.subscribeToChanges(() => updates++);
  const bulk = new BulkEditController({ rows: () => objects, sceneManager: () => rig.manager });
  return { ...rig, layer, bulk, updates: () => updates };
}

describe('reading bulk entries', () => {
  it.each([
    ['1/10', 'mvrName', { kind: 'range', start: 1, end: 10 }],
    ['-0.5/2.25', 'positionX', { kind: 'range', start: -0.5, end: 2.25 }],
    ['101+', 'fixtureID', { kind: 'increment', base: '101', startAt: 101 }],
    ['007+', 'mvrName', { kind: 'increment', base: '007', startAt: null }],
    ['abc+', 'fixtureID', { kind: 'error', message: 'ID# is numeric — start the increment with a number (e.g. 101+)' }],
    ['abc', 'fixtureID', { kind: 'error', message: 'ID# is numeric — "abc" is not a number' }],
    ['2.5', 'patch', { kind: 'patch', start: { universe: 2, address: 5 } }],
    ['2.5/3.1', 'patch', { kind: 'patch', start: { universe: 2, address: 5 } }],
    ['0.900+', 'patch', { kind: 'patch', start: { universe: 1, address: 512 } }],
    ['2', 'patch', { kind: 'error', message: 'Invalid patch — use universe.address (e.g. 1.5)' }],
    ['2.5.1', 'patch', { kind: 'error', message: 'Invalid patch — use universe.address (e.g. 1.5)' }],
    ['x', 'color', { kind: 'error', message: 'Color cannot be typed — pick a value from the list' }],
    [' Wash ', 'mvrName', { kind: 'broadcast', value: 'Wash' }],
    ['12', 'unitNumber', { kind: 'broadcast', value: 12 }]
  ])('%s in %s', (text, columnId, entry) => {
    expect(parseBulkText(text, columnId)).toEqual(entry);
  });

  it.each([
    [1, 10, 4, false, [1, 4, 7, 10]],
    [0, 1, 4, false, [0, 0, 1, 1]],
    [10, 1, 4, false, [10, 7, 4, 1]],
    [2.6, 9, 1, false, [3]],
    [0, 0.5, 3, true, [0, 0.25, 0.5]],
    [0.1, 0.3, 3, true, [0.1, 0.2, 0.3]],
    [2.6, 9, 1, true, [2.6]]
  ])('spreads %s/%s over %s rows, decimals kept: %s', (start, end, n, keepDecimals, values) => {
    expect(spreadRange(start, end, n, keepDecimals)).toEqual(values);
  });
});

describe('bulk edit controller', () => {
  it('numbers a Shift-click run', () => {
    const fixtures = Array.from({ length: 12 }, (_, k) => makeFixture({ name: `F${k}` }));
    const { bulk, updates } = bulkRig(fixtures);
    bulk.shiftClick('fixtureID', fixtures[11].uuid);
    bulk.shiftClick('fixtureID', fixtures[0].uuid);
    bulk.shiftClick('mvrName', fixtures[5].uuid);
    expect([bulk.columnId, bulk.count]).toEqual(['fixtureID', 12]);
    bulk.commitText('101+');
    expect(fixtures.map((f) => f.fixtureIDNumeric)).toEqual([...Array(12)].map((_, k) => 101 + k));
    expect([bulk.selection, updates()]).toEqual([null, 1]);
  });

  it.each([
    ['fixtureID', '1+', 'Batch set ID# (150)', (f: MVRFixture) => [f.fixtureID, f.fixtureIDNumeric]],
    ['mvrName', 'Spot+', 'Batch set Name (150)', (f: MVRFixture) => [f.name]],
    ['unitNumber', '1/150', 'Batch set Unit # (150)', (f: MVRFixture) => [f.unitNumber]]
  ] as [string, string, string, (f: MVRFixture) => unknown[]][])('undoes %s over 150 rows in one step and keeps the earlier history', (columnId, text, label, valueOf) => {
    const fixtures = Array.from({ length: 150 }, (_, k) => makeFixture({ name: `F${k}` }));
    const { bulk, manager } = bulkRig(fixtures);
    applyCellCommit(manager, column('mvrName'), fixtures[0], 'First', true);
    const before = fixtures.map(valueOf);
    let notifications = 0;
    manager.subscribeToChanges(() => notifications++);
    bulk.selectColumn(columnId);
    bulk.commitText(text);
    expect([manager.history.undoStack.length, manager.history.undoStack[1].label, notifications]).toEqual([2, label, 1]);
    manager.history.undo();
    expect(fixtures.map(valueOf)).toEqual(before);
    manager.history.undo();
    expect(fixtures[0].name).toBe('F0');
  });

  it('names objects with a text increment and refuses numbers it cannot read', () => {
    const objects = [makeFixture(), new MVRTruss(), makeFixture()];
    const { bulk, toasts } = bulkRig(objects);
    bulk.selectColumn('mvrName');
    bulk.commitText('+');
    expect(objects.map((o) => o.name)).toEqual([' 1', ' 2', ' 3']);
    bulk.selectColumn('fixtureID');
    bulk.commitText('1/5');
    expect(objects.map((o) => (o as never as { fixtureIDNumeric: number }).fixtureIDNumeric)).toEqual([1, 3, 5]);
    bulk.selectColumn('unitNumber');
    bulk.commitText('abc');
    expect(toasts()).toContain('error: Unit # is numeric — "abc" is not a number');
    bulk.selectColumn('type');
    expect(bulk.selection).toBeNull();
  });

  // The run holds trusses and fixtures; a column spreads its range over the rows it applies to.
  it.each([
    ['trussLength', '2/10', [2, 6, 10]],
    ['positionX', '0/0.5', [0, 0.125, 0.25, 0.375, 0.5]],
    ['fixtureID', '1/9', [1, 3, 5, 7, 9]]
  ])('a range in %s (%s) runs evenly from start to end', (columnId, text, values) => {
    const objects = [new MVRTruss('A'), makeFixture(), new MVRTruss('B'), makeFixture(), new MVRTruss('C')];
    const { bulk } = bulkRig(objects);
    bulk.selectColumn(columnId);
    bulk.commitText(text);
    const read = getObjectColumn(columnId)!.get;
    expect(objects.filter((object) => read(object) !== undefined).map(read)).toEqual(values);
  });

  it('patches only the fixtures of a run, packed from the start', () => {
    const objects = [fixtureOf(10), new MVRTruss(), fixtureOf(10)];
    const { bulk } = bulkRig(objects);
    bulk.selectColumn('patch');
    bulk.commitText('2.5');
    expect([objects[0], objects[2]].map((f) => (f as never as { addresses: unknown[] }).addresses[0])).toEqual([
      { break: 0, universe: 2, address: 5 },
      { break: 0, universe: 2, address: 15 }
    ]);
  });

  it('sets a mode on the fixtures that have it and reports the others', () => {
    const withMode = () => makeFixture({ modes: [{ name: 'Mode 1' }, { name: 'Mode 2' }] });
    const objects = [withMode(), makeFixture({ modes: [{ name: 'Mode 1' }] }), withMode()];
    const { bulk, toasts } = bulkRig(objects);
    bulk.selectColumn('gdtfMode');
    bulk.commitSelect('Mode 2');
    expect(objects.map((f) => (f as never as { gdtfMode?: string }).gdtfMode)).toEqual(['Mode 2', undefined, 'Mode 2']);
    expect(toasts()).toContain('info: "Mode 2" set on 2 of 3 fixtures — 1 have no such mode');
    bulk.selectColumn('gdtfMode', [objects[1]]);
    bulk.commitSelect('Mode 2');
    expect(toasts()).toContain('error: No fixture in the range has a "Mode 2" mode');
  });

  it('refuses a layer that is gone and leaves the show and its history as they were', () => {
    const objects = [makeFixture(), makeFixture()];
    const { bulk, manager, layer, toasts } = bulkRig(objects);
    bulk.selectColumn('layer');
    bulk.commitSelect('missing');
    expect(toasts()).toContain('error: Layer not found');
    expect([objects.map((o) => o.parent), manager.history.canUndo(), bulk.selection]).toEqual([[layer, layer], false, null]);
  });
});

// Two objects of a run with references of their own, and one outside the run whose Layer
// change, made before the bulk edit, must outlive the bulk edit's undo.
describe('bulk reference edits', () => {
  const makers: Record<string, () => Object3D> = { fixtures: () => makeFixture(), trusses: () => new MVRTruss() };
  it.each<[string, string, (string | undefined)[], string | undefined]>([
    ['layer', 'fixtures', ['Rig', 'Floor'], 'Truss'],
    ['layer', 'trusses', ['Truss', 'Floor'], 'Truss'],
    ['class', 'fixtures', ['Spots', undefined], 'Washes'],
    ['class', 'trusses', ['Spots', 'Washes'], undefined],
    ['positionName', 'fixtures', ['FOH', 'LX1'], 'LX2'],
    ['position', 'trusses', ['FOH', undefined], 'LX2'],
    ['focusPoint', 'fixtures', ['Centre', undefined], 'Stage left']
  ])('%s over a run of %s is one undo step that puts every old reference back', (columnId, kind, olds, chosen) => {
    const { manager } = tableScene();
    const layers = Object.fromEntries(['Rig', 'Floor', 'Truss'].map((name) => [name, manager.createLayer(name)]));
    const isLayer = columnId === 'layer';
    const uuidOf = (name: string | undefined) => (isLayer && name ? layers[name].uuid : name);
    const edited = column(columnId);
    const run = olds.map((old) => {
      const object = makers[kind]();
      layers[isLayer ? old! : 'Rig'].add(object);
      if (!isLayer) edited.set!(object, old);
      return object;
    });
    const outside = makeFixture({ name: 'Outside' });
    layers.Rig.add(outside);
    applyCellCommit(manager, column('layer'), outside, layers.Floor.uuid, true);
    const references = () => run.map((object) => edited.get(object));
    const before = olds.map(uuidOf);
    const after = run.map(() => uuidOf(chosen));
    expect(references()).toEqual(before);

    const bulk = new BulkEditController({ rows: () => run, sceneManager: () => manager });
    bulk.selectColumn(columnId);
    bulk.commitSelect(uuidOf(chosen));
    const moved = run.filter((_, k) => before[k] !== after[k]).length;
    expect(references()).toEqual(after);
    expect(manager.history.undoStack.map((command) => command.label)).toEqual(['Move Outside to Floor', `Batch set ${edited.label} (${moved})`]);

    manager.history.undo();
    expect([references(), outside.parent, manager.history.undoStack.length]).toEqual([before, layers.Floor, 1]);
    manager.history.redo();
    expect([references(), outside.parent]).toEqual([after, layers.Floor]);
    manager.history.undo();
    manager.history.undo();
    expect([references(), outside.parent]).toEqual([before, layers.Rig]);
  });

  it('a Layer choice that moves nothing stacks nothing', () => {
    const objects = [makeFixture(), makeFixture()];
    const { bulk, manager, layer } = bulkRig(objects);
    bulk.selectColumn('layer');
    bulk.commitSelect(layer.uuid);
    expect(manager.history.canUndo()).toBe(false);
  });
});

describe('cell commits', () => {
  it('refuses a taken patch in the scene table and applies it from the overlay', () => {
    const [a, b] = [fixtureOf(4, { at: [1, 1] }), fixtureOf(4, { at: [2, 1] })];
    const { manager, toasts } = bulkRig([a, b]);
    expect(applyCellCommit(manager, column('patch'), b, { universe: 1, address: 3 }, false)).toBe(false);
    expect(toasts()).toContain('error: Patch conflict — 1.3 already in use');
    expect(b.addresses[0].universe).toBe(2);
    expect(applyCellCommit(manager, column('patch'), b, { universe: 1, address: 3 }, true)).toBe(true);
    expect(b.addresses[0]).toMatchObject({ universe: 1, address: 3 });
  });

  it('writes names directly in the table and as one undo step in the overlay', () => {
    const fixture = makeFixture({ name: 'Old' });
    const { manager } = bulkRig([fixture]);
    manager.markClean();
    applyCellCommit(manager, column('mvrName'), fixture, 'Table', false);
    expect([fixture.name, manager.history.canUndo(), manager.hasUnsavedChanges()]).toEqual(['Table', false, true]);
    applyCellCommit(manager, column('mvrName'), fixture, 'Overlay', true);
    expect(manager.history.canUndo()).toBe(true);
    manager.history.undo();
    expect(fixture.name).toBe('Table');
  });

  it('moves an object to a chosen layer, and does nothing for none or an unknown layer', () => {
    const fixture = makeFixture();
    const { manager, layer, toasts } = bulkRig([fixture]);
    const other = manager.createLayer('Other');
    applyCellCommit(manager, column('layer'), fixture, undefined, false);
    expect(fixture.parent).toBe(layer);
    expect(applyCellCommit(manager, column('layer'), fixture, 'missing', false)).toBe(false);
    expect(toasts()).toContain('error: Layer not found');
    applyCellCommit(manager, column('layer'), fixture, other.uuid, true);
    expect(fixture.parent).toBe(other);
    manager.history.undo();
    expect(fixture.parent).toBe(layer);
  });
});
