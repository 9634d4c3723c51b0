import { Scene, type Object3D } from 'three';
import { describe, expect, it } from 'vitest';
import { TableSetupManager } from '../managers/table-setup-manager';
import { MVRFixture, MVRFocusPoint, MVRGroupObject, MVRLayer, MVRTruss, rawChildren } from '../scene-model';
import { makeFixture } from '../testing/fixtures';
import { breakdownLine, computeAggregates, countByValue, formatAggregate } from './aggregates';
import { makeCellTextResolver } from '../columns/cell-text';
import { getObjectColumn } from '../columns/columns';
import { tableScene } from './table.testing';
import { buildSetupTable, compareValues, defaultTableSetup, filterAndSortTop, flattenFiltered, hasActiveFilters, layersOfTree, isActiveFilter, matchesFilters, stableSort } from './table-setup';
import type { FilterExpression, FilterOp } from '../show-document/records/table-setups';

const expr = (columnId: string, op: FilterOp, value = ''): FilterExpression => ({ columnId, op, value });
const passes = (object: Object3D, e: FilterExpression) => matchesFilters(object, { advanced: [e] });
const at = (x: number) => Object.assign(makeFixture(), {}).translateX(x) as MVRFixture;
const names = (objects: Object3D[]) => objects.map((o) => o.name);
const access = { getDisplayChildren: rawChildren, isHelper: () => false };

describe('filters', () => {
  it('compares numbers, and an unreadable value leaves the expression inactive', () => {
    const gte = expr('positionX', 'gte', '2');
    expect([passes(at(1.999), gte), passes(at(2), gte)]).toEqual([false, true]);
    expect(isActiveFilter(expr('positionX', 'gte', 'abc'))).toBe(false);
    expect(passes(at(1), expr('positionX', 'gte', 'abc'))).toBe(true);
    expect(passes(makeFixture(), expr('fixtureID', 'eq', '0'))).toBe(false);
  });

  it('matches text case-insensitively and lets missing values pass only the negations', () => {
    const spot = makeFixture({ mode: 'Spot 16ch' });
    const bare = makeFixture();
    expect(passes(spot, expr('gdtfMode', 'contains', 'spot'))).toBe(true);
    const results = (['neq', 'not-contains', 'eq', 'contains'] as const).map((op) => passes(bare, expr('gdtfMode', op, 'x')));
    expect(results).toEqual([true, true, false, false]);
  });

  it('reads patches from filter text', () => {
    const inOne = makeFixture({ at: [1, 400] });
    const inTwo = makeFixture({ at: [2, 150] });
    const inTwelve = makeFixture({ at: [12, 150] });
    const unpatched = makeFixture();
    const below = expr('patch', 'lt', '2.001');
    expect([inOne, inTwo, unpatched].map((f) => passes(f, below))).toEqual([true, false, false]);
    const contains = expr('patch', 'contains', '2.1');
    expect([inOne, inTwo, inTwelve].map((f) => passes(f, contains))).toEqual([false, true, true]);
    expect(isActiveFilter(expr('patch', 'contains', '1.0'))).toBe(false);
    expect(isActiveFilter(expr('patch', 'eq', '3.'))).toBe(true);
  });

  it('filters by type, layer and class; inactive expressions do not count as filtering', () => {
    const layer = new MVRLayer('L');
    const fixture = makeFixture();
    fixture.classing = 'c1';
    layer.add(fixture);
    expect(matchesFilters(fixture, { typeIn: ['MVRTruss'] })).toBe(false);
    expect(matchesFilters(fixture, { layerIdsIn: [layer.uuid], classIdsIn: ['c1'] })).toBe(true);
    expect(matchesFilters(makeFixture(), { layerIdsIn: [layer.uuid] })).toBe(false);
    expect(hasActiveFilters({ advanced: [expr('mvrName', 'eq', '')] })).toBe(false);
    expect(hasActiveFilters({ advanced: [expr('mvrName', 'empty')] })).toBe(true);
  });
});

describe('sorting', () => {
  it('orders dotted text naturally, missing values last ascending and first descending', () => {
    expect(compareValues('1.2', '1.10')).toBeLessThan(0);
    expect(compareValues('9', '10')).toBeLessThan(0);
    const sorted = (values: (string | undefined)[], direction: 'asc' | 'desc') => {
      const objects = values.map((value) => Object.assign(makeFixture(), { function: value, name: String(value) }));
      return names(stableSort(objects, [{ columnId: 'function', direction }]));
    };
    expect(sorted(['Spot 2', undefined, 'Spot 10.1', 'Spot 10'], 'asc')).toEqual(['Spot 10', 'Spot 10.1', 'Spot 2', 'undefined']);
    expect(sorted(['a', undefined, 'b'], 'desc')).toEqual(['undefined', 'b', 'a']);
  });

  // Bravo's uuid sorts before Alpha's, so only the shown names put Alpha first.
  it.each(['layer', 'class', 'position', 'focusPoint'])('a %s column sorts by the name the cell shows', (columnId) => {
    const { manager } = tableScene();
    const focusPoint = (name: string) => {
      const point = new MVRFocusPoint(name);
      manager.createLayer('Points').add(point);
      return point;
    };
    const [bravo, alpha] = ['Bravo', 'Alpha'].map((name, k) => {
      const target =
        columnId === 'layer'
          ? manager.createLayer(name)
          : columnId === 'class'
            ? manager.createClass(name)
            : columnId === 'position'
              ? manager.createPosition(name)
              : focusPoint(name);
      target.uuid = `${k}0000000-0000-4000-8000-000000000000`;
      return target;
    });
    const inBravo = Object.assign(new MVRTruss('in Bravo'), { classing: bravo.uuid, mvrPosition: bravo.uuid });
    const inAlpha = Object.assign(new MVRTruss('in Alpha'), { classing: alpha.uuid, mvrPosition: alpha.uuid });
    const fixtures = [inBravo, inAlpha].map((truss, k) => {
      const fixture = makeFixture({ name: truss.name });
      fixture.focus = [bravo, alpha][k].uuid;
      return fixture;
    });
    const rows = columnId === 'focusPoint' ? fixtures : [inBravo, inAlpha];
    if (columnId === 'layer') {
      bravo.add(rows[0]);
      alpha.add(rows[1]);
    } else manager.createLayer('Rig').add(...rows);
    const sorted = stableSort(rows, [{ columnId, direction: 'asc' }], makeCellTextResolver(manager));
    expect(names(sorted)).toEqual(['in Alpha', 'in Bravo']);
  });

  it('keeps the input order of equal rows and ignores unknown columns', () => {
    const objects = ['x', 'y', 'z'].map((name) => makeFixture({ name, mode: 'Same' }));
    expect(names(stableSort(objects, [{ columnId: 'gdtfMode', direction: 'desc' }]))).toEqual(['x', 'y', 'z']);
    expect(names(stableSort(objects, [{ columnId: 'nope', direction: 'desc' }]))).toEqual(['x', 'y', 'z']);
  });
});

describe('grouping', () => {
  function show() {
    const scene = new Scene();
    const stage = new MVRLayer('Stage');
    const trusses = new MVRLayer('Trusses');
    stage.add(makeFixture({ name: 'B' }), makeFixture({ name: 'A' }), trusses);
    trusses.add(new MVRTruss('T1'));
    stage.userData.layerColor = '#ff0000';
    delete trusses.userData.layerColor;
    scene.add(stage, makeFixture({ name: 'Loose' }));
    return { scene, stage };
  }

  it('groups by layer path with unassigned objects last', () => {
    const { scene } = show();
    const setup = { ...defaultTableSetup(), sort: [{ columnId: 'mvrName', direction: 'asc' as const }] };
    const table = buildSetupTable(scene, setup, access);
    expect(table.groupedByLayer).toBe(true);
    expect(table.groups.map((g) => [g.layerName, g.layerColor, names(g.items)])).toEqual([
      ['Stage', '#ff0000', ['A', 'B']],
      ['Stage / Trusses', '#3b82f6', ['T1']],
      ['Unassigned', '#6b7280', ['Loose']]
    ]);
  });

  it('a type filter finds fixtures inside top-level groups; nested layers are offered and filtered', () => {
    const { scene, stage } = show();
    const group = new MVRGroupObject('Rig');
    group.add(makeFixture({ name: 'Grouped' }));
    scene.add(group);
    const setup = { ...defaultTableSetup(), filters: { typeIn: ['MVRFixture'] } };
    expect(names(buildSetupTable(scene, setup, access).groups[0].items)).toEqual(['B', 'A', 'Loose', 'Grouped']);
    expect(names(filterAndSortTop(scene.children, setup))).toEqual(['Stage', 'Loose', 'Rig']);
    const layers = layersOfTree(scene.children, rawChildren);
    expect(names(layers)).toEqual(['Stage', 'Trusses']);
    const nested = { ...defaultTableSetup(), filters: { layerIdsIn: [layers[1].uuid] } };
    expect(names(buildSetupTable(scene, nested, access).groups[0].items)).toEqual(['T1']);
    expect(stage.children).toHaveLength(3);
  });

  it('flattens across layers once a filter is active; a layer type filter lists layers alone', () => {
    const { scene } = show();
    const setup = { ...defaultTableSetup(), filters: { typeIn: ['MVRFixture'] } };
    const table = buildSetupTable(scene, setup, access);
    expect(table.groupedByLayer).toBe(false);
    expect(names(table.groups[0].items)).toEqual(['B', 'A', 'Loose']);
    const layers = flattenFiltered(scene.children, { typeIn: ['MVRLayer'] }, [], rawChildren);
    expect(names(layers)).toEqual(['Stage', 'Trusses']);
  });
});

describe('totals and counts', () => {
  const weighted = (weight?: number, mode?: string) => {
    const fixture = makeFixture({ mode });
    if (weight !== undefined) fixture.fixturePhysical = { weight } as never;
    return fixture;
  };

  it('sums and counts, formatted by the column', () => {
    const objects = [weighted(12.5), weighted(25), weighted()];
    objects[0].focus = 'f';
    const [sum, count] = computeAggregates(objects, [
      { columnId: 'gdtfWeight', fn: 'sum' },
      { columnId: 'focusPoint', fn: 'count' }
    ]);
    expect(formatAggregate(getObjectColumn('gdtfWeight')!, sum)).toBe('37.5 kg');
    const [positions] = computeAggregates([at(0.1), at(0.2)], [{ columnId: 'positionX', fn: 'sum' }]);
    expect(formatAggregate(getObjectColumn('positionX')!, positions)).toBe('0.3');
    expect(count.value).toBe(1);
    expect(computeAggregates(objects, [{ columnId: 'nope', fn: 'sum' }])[0].value).toBe(0);
  });

  it('counts values biggest first, ties alphabetically, none last', () => {
    const objects = [weighted(1, 'Wash'), weighted(1, 'Spot'), weighted(1, 'Spot'), weighted(1), weighted(1, 'Beam')];
    const counts = countByValue(objects, (o) => (o as MVRFixture).gdtfMode ?? '');
    expect(counts).toEqual([
      { value: 'Spot', count: 2 }, { value: 'Beam', count: 1 }, { value: 'Wash', count: 1 }, { value: '(none)', count: 1 }
    ]);
    expect(breakdownLine('gdtfMode', objects, makeCellTextResolver(null))).toBe(
      'By Mode: Spot × 2 · Beam × 1 · Wash × 1 · (none) × 1'
    );
    expect(breakdownLine('nope', objects, makeCellTextResolver(null))).toBe('');
  });
});

describe('table setup manager', () => {
  it('stores copies under fresh ids and renames, deletes and recalls by id', () => {
    const manager = new TableSetupManager();
    const source = { ...defaultTableSetup(), name: 'Patch Sheet' };
    const first = manager.save(source);
    const second = manager.save(source);
    expect(first.id).not.toBe(second.id);
    expect(first.id).not.toBe('default');
    source.visibleColumnIds.pop();
    expect(first.visibleColumnIds).toHaveLength(28);
    manager.rename(first.id, 'Renamed');
    manager.rename('unknown', 'x');
    expect(manager.recall(first.id)?.name).toBe('Renamed');
    manager.delete(second.id);
    expect(manager.recall(second.id)).toBeNull();
    const restored = new TableSetupManager();
    restored.fromJSON(manager.toJSON());
    expect(restored.savedSetups).toEqual(manager.savedSetups);
  });
});
