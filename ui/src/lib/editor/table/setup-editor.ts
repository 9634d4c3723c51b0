import { objectColumns } from '../columns/columns';
import { filterOperators, valueTypeOf } from './table-setup';
import type { FilterExpression, FilterOp, TableAggregates, TableSetup } from '../show-document/records/table-setups';

// Type filter pills in their order.
export const typeFilterPills: readonly { type: string; label: string }[] = [
  { type: 'MVRFixture', label: 'Fixture' },
  { type: 'MVRTruss', label: 'Truss' },
  { type: 'MVRSupport', label: 'Support' },
  { type: 'MVRVideoScreen', label: 'Video Screen' },
  { type: 'MVRProjector', label: 'Projector' },
  { type: 'MVRGroupObject', label: 'Group' },
  { type: 'MVRFocusPoint', label: 'Focus Point' },
  { type: 'MVRSceneObject', label: 'Scene Object' },
  { type: 'MVRLayer', label: 'Layer' },
  { type: 'MVRClass', label: 'Class' }
];

const UNFILTERABLE = new Set(['layer', 'class', 'focusPoint', 'position', 'positionName', 'color', 'uuid']);
export const filterableColumns = objectColumns.filter((column) => !UNFILTERABLE.has(column.id));
export const aggregateColumns = objectColumns.filter((column) => column.id !== 'uuid');
export const groupByColumns = objectColumns.filter((column) => column.id !== 'uuid' && column.id !== 'color');

export function operatorsFor(columnId: string) {
  const type = valueTypeOf(columnId);
  return filterOperators.filter((operator) => operator.types.includes(type));
}

// A new attribute keeps the operator when the column offers it.
export function withColumn(expression: FilterExpression, columnId: string): FilterExpression {
  const keeps = operatorsFor(columnId).some((operator) => operator.op === expression.op);
  return { ...expression, columnId, op: keeps ? expression.op : ('eq' as FilterOp) };
}

export function aggregateFunctionsFor(columnId: string): ('sum' | 'count')[] {
  return valueTypeOf(columnId) === 'number' ? ['sum', 'count'] : ['count'];
}

export function toggled(list: readonly string[], value: string): string[] {
  return list.includes(value) ? list.filter((entry) => entry !== value) : [...list, value];
}

// What "Apply Setup" hands over: only the non-empty filter lists, aggregates only when used.
export function appliedSetup(given: TableSetup, edited: TableSetup): TableSetup {
  const filters = Object.fromEntries(
    Object.entries(edited.filters).filter(([, list]) => Array.isArray(list) && list.length > 0)
  );
  const columns = edited.aggregates?.columns ?? [];
  const groupByColumnId = edited.aggregates?.groupByColumnId;
  const aggregates: TableAggregates = {
    ...(columns.length > 0 && { columns }),
    ...(groupByColumnId && { groupByColumnId })
  };
  const result: TableSetup = { ...given, visibleColumnIds: edited.visibleColumnIds, sort: edited.sort, filters };
  if (Object.keys(aggregates).length > 0) result.aggregates = aggregates;
  else delete result.aggregates;
  return result;
}
