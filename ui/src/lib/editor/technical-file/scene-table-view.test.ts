import { describe, expect, it } from 'vitest';
import { MVRGroupObject, MVRSceneObject } from '../scene-model';
import { tableScene } from '../table/table.testing';
import type { TableSetup } from '../show-document/records/table-setups';
import { makeFixture } from '../testing/fixtures';
import { sceneTableView } from './scene-table-view';

const setupOf = (fields: Partial<TableSetup>): TableSetup => ({
  id: 's',
  name: 'Rig',
  visibleColumnIds: ['mvrName', 'gone', 'patch', 'gdtfMode'],
  sort: [],
  filters: {},
  ...fields
});

function rig() {
  const { manager } = tableScene();
  const front = manager.layerManager.createLayer('Front', '#123456');
  const back = manager.layerManager.createLayer('Back', '#654321');
  front.add(makeFixture({ name: 'A', mode: 'Spot', at: [1, 1] }), makeFixture({ name: 'B', mode: 'Spot', at: [1, 17] }));
  back.add(makeFixture({ name: 'C', mode: 'Wash', at: [2, 5] }));
  return { manager, back };
}

describe('scene table block view', () => {
  it('groups by layer, drops unknown columns and counts fixtures', () => {
    const { manager } = rig();
    const view = sceneTableView(manager, setupOf({}));
    expect(view.columns.map((column) => column.label)).toEqual(['Name', 'Patch', 'Mode']);
    expect(view.groupedByLayer).toBe(true);
    expect(view.groups.map((group) => [group.layerName, group.layerColor, group.rows.map((row) => row.object.name)])).toEqual([
      ['Front', '#123456', ['A', 'B']],
      ['Back', '#654321', ['C']]
    ]);
    expect(view.footers).toBeNull();
    expect(view.summary).toBe('3 fixtures— 2 layers');
  });

  it('adds totals under their columns and the breakdown to the summary line', () => {
    const { manager } = rig();
    const view = sceneTableView(
      manager,
      setupOf({
        aggregates: {
          columns: [
            { columnId: 'patch', fn: 'count' },
            { columnId: 'mvrName', fn: 'count' },
            { columnId: 'patch', fn: 'count' }
          ],
          groupByColumnId: 'gdtfMode'
        }
      })
    );
    expect(view.footers).toEqual(['3', '3 · 3', '']);
    expect(view.summary).toBe('3 fixtures— 2 layers· By Mode: Spot × 2 · Wash × 1');
  });

  it('lists a type-filtered setup as one ungrouped table; a scene object makes the noun "objects"', () => {
    const { manager, back } = rig();
    back.add(new MVRSceneObject('Set piece'));
    const filtered = sceneTableView(manager, setupOf({ filters: { typeIn: ['MVRFixture'] }, aggregates: { groupByColumnId: 'nothing' } }));
    expect(filtered.groupedByLayer).toBe(false);
    expect(filtered.groups).toHaveLength(1);
    expect(filtered.summary).toBe('3 fixtures');
    expect(sceneTableView(manager, setupOf({})).summary).toBe('4 objects— 2 layers');
  });

  it("prints a group's fixtures under its row and counts them with the rest", () => {
    const { manager, back } = rig();
    const group = new MVRGroupObject('Group 1');
    group.add(makeFixture({ name: 'D', mode: 'Spot', at: [2, 21] }), makeFixture({ name: 'E', mode: 'Wash', at: [2, 37] }));
    back.add(group);
    const view = sceneTableView(manager, setupOf({ aggregates: { groupByColumnId: 'gdtfMode' } }));
    expect(view.groups[1].rows.map(({ object, level }) => [object.name, level])).toEqual([
      ['C', 0],
      ['Group 1', 0],
      ['D', 1],
      ['E', 1]
    ]);
    expect(view.summary).toBe('6 objects— 2 layers· By Mode: Spot × 3 · Wash × 2 · (none) × 1');
  });
});
