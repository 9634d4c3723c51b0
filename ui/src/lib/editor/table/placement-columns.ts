import { placementColumnIds } from '../columns/columns';
import type { SortKey, TableAggregates, TableFilters } from '../show-document/records/table-setups';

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
