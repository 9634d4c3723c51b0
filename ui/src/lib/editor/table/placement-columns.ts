import type { SortKey, TableAggregates, TableFilters } from '../show-document/records/table-setups';

// The columns whose values change when the gizmo moves, turns or scales an object.
export const placementColumnIds: ReadonlySet<string> = new Set([
  'positionX',
  'positionY',
  'positionZ',
  'rotationX',
  'rotationY',
  'rotationZ'
]);

export interface TableListing {
  sort?: readonly SortKey[] | null;
  filters?: TableFilters | null;
  aggregates?: TableAggregates | null;
}

// Whether moving objects can change which rows a table lists, their order or its totals.
export function listingFollowsPlacement({ sort, filters, aggregates }: TableListing): boolean {
  const read = [
    ...(sort ?? []).map((key) => key.columnId),
    ...(filters?.advanced ?? []).map((expression) => expression.columnId),
    ...(aggregates?.columns ?? []).map((entry) => entry.columnId),
    aggregates?.groupByColumnId
  ];
  return read.some((id) => id !== undefined && placementColumnIds.has(id));
}
