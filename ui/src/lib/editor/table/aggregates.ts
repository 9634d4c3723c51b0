import type { Object3D } from 'three';
import { getObjectColumn, type ObjectColumn } from '../columns/columns';
import { formatColumnValue } from '../columns/cell-text';
import { roundTo } from '../columns/numbers';
import type { AggregateColumn } from '../show-document/records/table-setups';

export interface AggregateValue {
  columnId: string;
  fn: 'sum' | 'count';
  value: number;
}

export interface ValueCount {
  value: string;
  count: number;
}

export const NONE_VALUE = '(none)';

const isEmptyValue = (value: unknown): boolean => value === undefined || value === null || value === '';

export function computeAggregates(objects: readonly Object3D[], columns: readonly AggregateColumn[]): AggregateValue[] {
  return columns.map(({ columnId, fn }) => {
    const column = getObjectColumn(columnId);
    let value = 0;
    if (column) {
      for (const object of objects) {
        const raw = column.get(object);
        if (fn === 'count') {
          if (!isEmptyValue(raw)) value++;
        } else {
          const n = Number(raw);
          if (Number.isFinite(n)) value += n;
        }
      }
    }
    return { columnId, fn, value };
  });
}

// A sum is rounded as the cells are, so adding decimals shows no floating-point noise.
export function formatAggregate(column: ObjectColumn, aggregate: AggregateValue): string {
  return aggregate.fn === 'count' ? String(aggregate.value) : formatColumnValue(column, roundTo(aggregate.value, 2));
}

// The footer text under one column: its totals in entry order.
export function footerText(column: ObjectColumn, aggregates: readonly AggregateValue[]): string {
  return aggregates
    .filter((aggregate) => aggregate.columnId === column.id)
    .map((aggregate) => formatAggregate(column, aggregate))
    .join(' · ');
}

const collator = new Intl.Collator();

export function countByValue(objects: readonly Object3D[], textOf: (object: Object3D) => string): ValueCount[] {
  const counts = new Map<string, number>();
  for (const object of objects) {
    const text = textOf(object) || NONE_VALUE;
    counts.set(text, (counts.get(text) ?? 0) + 1);
  }
  const none = (entry: ValueCount) => (entry.value === NONE_VALUE ? 1 : 0);
  return [...counts]
    .map(([value, count]) => ({ value, count }))
    .sort((a, b) => none(a) - none(b) || b.count - a.count || collator.compare(a.value, b.value));
}

// "By Mode: Spot × 12 · Wash × 4"; empty when nothing is counted or the column is unknown.
export function breakdownLine(
  columnId: string | undefined,
  objects: readonly Object3D[],
  textOf: (column: ObjectColumn, object: Object3D) => string
): string {
  const column = getObjectColumn(columnId);
  if (!column) return '';
  const counts = countByValue(objects, (object) => textOf(column, object));
  if (counts.length === 0) return '';
  return `By ${column.label}: ${counts.map(({ value, count }) => `${value} × ${count}`).join(' · ')}`;
}
