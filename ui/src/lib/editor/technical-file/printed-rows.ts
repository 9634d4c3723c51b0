import type { Object3D } from 'three';
import { isSceneObject } from '../columns/columns';
import { getLayerUuid } from '../scene-model/hierarchy';
import type { TableSetup } from '../show-document/records/table-setups';
import { hasActiveFilters, matchesFilters, stableSort, type TreeAccess } from '../table/table-setup';

// One row of a printed table: the object, and how many listed groups it sits inside.
export interface PrintedRow {
  object: Object3D;
  level: number;
}

const isGroup = (object: Object3D): boolean => object.type === 'MVRGroupObject';

// The rows of one printed group of objects. Every group listed among them is followed by the
// members the setup's filters admit, one level deeper and sorted like the rest, so that a
// sheet leaves out no fixture of a group; a member shown under its group is not listed again.
// A group inside a group has a row of its own unless the filters leave groups out, in which
// case its admitted members stand under the outer group.
export function printedRows(items: readonly Object3D[], setup: TableSetup, access: TreeAccess): PrintedRow[] {
  const { filters, sort } = setup;
  const filtered = hasActiveFilters(filters);
  const listsGroup = (group: Object3D, layerUuid: string | null): boolean =>
    !filtered || ((filters.typeIn ?? []).includes(group.type) && matchesFilters(group, filters, layerUuid));
  const shownUnderGroups = new Set<Object3D>();

  const membersOf = (group: Object3D, level: number): PrintedRow[] => {
    const layerUuid = getLayerUuid(group) ?? null;
    const members = access.getDisplayChildren(group).filter(isSceneObject);
    const rows: PrintedRow[] = [];
    for (const member of stableSort(members, sort, access.referenceText)) {
      if (isGroup(member)) {
        const ownRow = listsGroup(member, layerUuid);
        if (ownRow) rows.push({ object: member, level });
        rows.push(...membersOf(member, ownRow ? level + 1 : level));
      } else if (matchesFilters(member, filters, layerUuid)) {
        rows.push({ object: member, level });
      }
    }
    for (const row of rows) shownUnderGroups.add(row.object);
    return rows;
  };

  const expanded = items.map((object) => ({ object, members: isGroup(object) ? membersOf(object, 1) : [] }));
  return expanded
    .filter(({ object }) => !shownUnderGroups.has(object))
    .flatMap(({ object, members }) => [{ object, level: 0 }, ...members]);
}
