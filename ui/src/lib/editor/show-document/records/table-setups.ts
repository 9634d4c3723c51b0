// Saved table setups: the columns shown, sort keys, filters and aggregates.
export type SortDirection = 'asc' | 'desc';
export type FilterOp = 'eq' | 'neq' | 'lt' | 'lte' | 'gt' | 'gte' | 'contains' | 'not-contains' | 'empty' | 'not-empty';

export interface SortKey {
  columnId: string;
  direction: SortDirection;
}

export interface FilterExpression {
  columnId: string;
  op: FilterOp;
  value: string;
}

export interface TableFilters {
  typeIn?: string[];
  layerIdsIn?: string[];
  classIdsIn?: string[];
  advanced?: FilterExpression[];
}

export interface AggregateColumn {
  columnId: string;
  fn: 'sum' | 'count';
}

export interface TableAggregates {
  columns?: AggregateColumn[];
  groupByColumnId?: string;
}

export interface TableSetup {
  id: string;
  name: string;
  visibleColumnIds: string[];
  sort: SortKey[];
  filters: TableFilters;
  aggregates?: TableAggregates;
}

// A deep copy with every list present, so that editing it never touches the source.
export function copySetup(setup: TableSetup): TableSetup {
  const { filters = {}, aggregates } = setup;
  const copy: TableSetup = {
    ...setup,
    visibleColumnIds: [...(setup.visibleColumnIds ?? [])],
    sort: (setup.sort ?? []).map((key) => ({ ...key })),
    filters: {
      ...(filters.typeIn && { typeIn: [...filters.typeIn] }),
      ...(filters.layerIdsIn && { layerIdsIn: [...filters.layerIdsIn] }),
      ...(filters.classIdsIn && { classIdsIn: [...filters.classIdsIn] }),
      ...(filters.advanced && { advanced: filters.advanced.map((expression) => ({ ...expression })) })
    }
  };
  if (aggregates) {
    copy.aggregates = {
      ...aggregates,
      ...(aggregates.columns && { columns: aggregates.columns.map((entry) => ({ ...entry })) })
    };
  }
  return copy;
}
