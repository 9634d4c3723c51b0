import { Object3D } from 'three';
import { describe, expect, it } from 'vitest';
import { MVRGroupObject, MVRLayer } from '../scene-model';
import type { TableSetup } from '../show-document/records/table-setups';
import { buildSetupTable, type TreeAccess } from '../table/table-setup';
import { makeFixture } from '../testing/fixtures';
import { printedRows } from './printed-rows';

const group = (name: string, ...members: Object3D[]) => {
  const made = new MVRGroupObject(name);
  if (members.length > 0) made.add(...members);
  return made;
};

// One layer holding a loose spot, the group "Truss A" (a spot, a wash and the group "Inner"
// with one spot) and an empty group.
function show() {
  const root = new Object3D();
  const layer = new MVRLayer('Rig');
  const inner = group('Inner', makeFixture({ name: 'I1', mode: 'Spot' }));
  layer.add(
    makeFixture({ name: 'Loose', mode: 'Spot' }),
    group('Truss A', makeFixture({ name: 'A1', mode: 'Spot' }), makeFixture({ name: 'A2', mode: 'Wash' }), inner),
    group('Empty')
  );
  root.add(layer);
  return root;
}

const access: TreeAccess = { getDisplayChildren: (object) => object.children, isHelper: () => false };

// The printed rows of every group of the table, each name indented by its level.
function printed(fields: Partial<TableSetup>): string[] {
  const setup: TableSetup = { id: 's', name: 'Patch Sheet', visibleColumnIds: ['mvrName'], sort: [], filters: {}, ...fields };
  const { groups } = buildSetupTable(show(), setup, access);
  return groups.flatMap((layerGroup) => printedRows(layerGroup.items, setup, access)).map(({ object, level }) => '  '.repeat(level) + object.name);
}

const GROUPS_AND_FIXTURES = ['MVRGroupObject', 'MVRFixture'];

describe('printed rows of a scene table', () => {
  it.each<[string, Partial<TableSetup>, string[]]>([
    ['no filters: every member under its group, nested groups one level deeper, an empty group alone', {}, ['Loose', 'Truss A', '  A1', '  A2', '  Inner', '    I1', 'Empty']],
    [
      'members sorted like the layer rows',
      { sort: [{ columnId: 'mvrName', direction: 'desc' }] },
      ['Truss A', '  Inner', '    I1', '  A2', '  A1', 'Loose', 'Empty']
    ],
    [
      'a filter leaves out a member, and the members shown under a group are not listed again',
      { filters: { typeIn: GROUPS_AND_FIXTURES, advanced: [{ columnId: 'gdtfMode', op: 'neq', value: 'Wash' }] } },
      ['Loose', 'Truss A', '  A1', '  Inner', '    I1', 'Empty']
    ],
    ['groups filtered out: their fixtures as one flat list', { filters: { typeIn: ['MVRFixture'] } }, ['Loose', 'A1', 'A2', 'I1']],
    ['fixtures filtered out: the groups alone, nested as they are', { filters: { typeIn: ['MVRGroupObject'] } }, ['Truss A', '  Inner', 'Empty']],
    [
      'a group inside a group the filters leave out still prints its members',
      { filters: { typeIn: GROUPS_AND_FIXTURES, advanced: [{ columnId: 'mvrName', op: 'contains', value: 'i' }] } },
      ['Inner', '  I1']
    ]
  ])('%s', (_case, setup, rows) => {
    expect(printed(setup)).toEqual(rows);
  });
});
