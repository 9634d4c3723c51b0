import { render, screen, within } from '@testing-library/svelte';
import { describe, expect, it } from 'vitest';
import type { ShowRecord } from '$lib/services/show-index';
import { filterShows } from '$lib/services/show-list';
import ShowsTable from './ShowsTable.svelte';

// Records as an index file written by hand or by an older program may hold them.
const odd = [
  { id: 'a', name: 'Main Stage', created: '2025-01-05T14:07:00.000Z', mvr: { verMajor: 1, verMinor: 6 } },
  { id: 'a', name: 'Main Stage copy', description: 'same id' },
  { id: 'b', description: 'no name, no dates' },
  { id: 'c', name: 42, provider: null, mvr: 'yes' }
] as unknown as ShowRecord[];

describe('shows table with odd records', () => {
  it('lists every record, with fallbacks for the fields it lacks', () => {
    render(ShowsTable, { shows: odd, onDelete: () => {} });
    expect(screen.getAllByRole('row')).toHaveLength(5);
    expect(screen.getByRole('link', { name: 'Untitled' })).toBeTruthy();
    expect(screen.getByRole('link', { name: '42' })).toBeTruthy();
    expect(screen.getByText('v1.6')).toBeTruthy();
    expect(screen.getAllByText('No MVR')).toHaveLength(3);
    expect(screen.getByText('4')).toBeTruthy();
  });

  it('says of a show whose file is missing that it is, in its row, beside the way to delete it', () => {
    const shows = [
      { id: 'here', name: 'Here', jsonUrl: '/s/here.json' },
      { id: 'gone', name: 'Gone', jsonUrl: '/s/gone.json' }
    ] as unknown as ShowRecord[];
    render(ShowsTable, { shows, missing: new Set(['gone']), onDelete: () => {} });
    const rows = screen.getAllByRole('row').slice(1);
    expect(rows.map((row) => row.textContent?.includes('The file of this show is missing'))).toEqual([false, true]);
    expect(within(rows[1]).getByRole('button', { name: 'Delete' })).toBeTruthy();
  });

  it.each([
    ['stage', ['Main Stage', 'Main Stage copy']],
    ['no name', [undefined]],
    ['42', [42]]
  ])('the search "%s" reads records without a name or with a number for one', (search, names) => {
    expect(filterShows(odd, search).map((show) => show.name)).toEqual(names);
  });
});
