import type { SceneManager } from '../core/scene-manager';
import { breakdownLine, computeAggregates, footerText } from '../table/aggregates';
import { makeCellTextResolver } from '../columns/cell-text';
import { getObjectColumn, type ObjectColumn } from '../columns/columns';
import { buildSetupTable, type TreeAccess } from '../table/table-setup';
import type { TableSetup } from '../show-document/records/table-setups';
import { printedRows, type PrintedRow } from './printed-rows';

export interface PrintedGroup {
  layerName: string;
  layerColor: string;
  rows: PrintedRow[];
}

// What a scene-table block prints for one saved setup.
export interface SceneTableView {
  columns: ObjectColumn[];
  groupedByLayer: boolean;
  groups: PrintedGroup[];
  // One text per column, or null when the setup sums or counts nothing.
  footers: string[] | null;
  summary: string;
}

export function sceneTableView(sceneManager: SceneManager, setup: TableSetup): SceneTableView {
  const textOf = makeCellTextResolver(sceneManager, 'blank');
  const access: TreeAccess = {
    getDisplayChildren: sceneManager.transform.getDisplayChildren,
    isHelper: (object) => sceneManager.helpers.isHelper(object),
    referenceText: textOf
  };
  const { groupedByLayer, groups: layerGroups } = buildSetupTable(sceneManager, setup, access);
  const groups = layerGroups.map(({ layerName, layerColor, items }) => ({ layerName, layerColor, rows: printedRows(items, setup, access) }));
  const columns = setup.visibleColumnIds.map(getObjectColumn).filter((column) => column !== undefined);
  const objects = groups.flatMap((group) => group.rows.map((row) => row.object));
  const aggregates = computeAggregates(objects, setup.aggregates?.columns ?? []);
  const noun = objects.some((object) => object.type !== 'MVRFixture') ? 'objects' : 'fixtures';
  const breakdown = breakdownLine(setup.aggregates?.groupByColumnId, objects, textOf);
  const summary =
    `${objects.length} ${noun}` + (groupedByLayer ? `— ${groups.length} layers` : '') + (breakdown ? `· ${breakdown}` : '');
  return {
    columns,
    groupedByLayer,
    groups,
    footers: aggregates.length > 0 ? columns.map((column) => footerText(column, aggregates)) : null,
    summary
  };
}
