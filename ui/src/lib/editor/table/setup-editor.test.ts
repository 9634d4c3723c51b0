import { describe, expect, it } from 'vitest';
import { aggregateFunctionsFor, appliedSetup, filterableColumns, withColumn } from './setup-editor';
import { defaultTableSetup } from './table-setup';

describe('setup editor', () => {
  it('offers 21 filterable columns and keeps an operator only where the new column has it', () => {
    expect(filterableColumns).toHaveLength(21);
    expect(filterableColumns[0].id).toBe('mvrName');
    expect(withColumn({ columnId: 'mvrName', op: 'contains', value: 'x' }, 'positionX').op).toBe('eq');
    expect(withColumn({ columnId: 'positionX', op: 'gte', value: '1' }, 'patch').op).toBe('gte');
    expect(aggregateFunctionsFor('gdtfPower')).toEqual(['sum', 'count']);
    expect(aggregateFunctionsFor('mvrName')).toEqual(['count']);
  });

  it('hands over only the non-empty filter lists and aggregates that are used', () => {
    const given = { ...defaultTableSetup(), id: 'saved', name: 'Mine', aggregates: { columns: [{ columnId: 'mvrName', fn: 'count' as const }] } };
    const edited = { ...given, visibleColumnIds: ['mvrName'], filters: { typeIn: ['MVRFixture'], layerIdsIn: [] }, aggregates: { columns: [] } };
    const applied = appliedSetup(given, edited);
    expect(applied).toEqual({ ...given, visibleColumnIds: ['mvrName'], aggregates: undefined, filters: { typeIn: ['MVRFixture'] } });
    expect('aggregates' in applied).toBe(false);
    expect(given.aggregates.columns).toHaveLength(1);
  });
});
