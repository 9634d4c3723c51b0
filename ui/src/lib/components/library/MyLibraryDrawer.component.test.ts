import { render, screen, within } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { serveLibraryIndex } from '$lib/services/user-library/index-file.testing';
import type { ShellDouble } from '$lib/shell/testing';
import MyLibraryDrawer from './MyLibraryDrawer.svelte';

let shell: ShellDouble;
afterEach(() => {
  shell.uninstall();
  vi.restoreAllMocks();
});

const entry = { rid: 7, fixture: 'Spot', manufacturer: 'Maker', revision: 'Rev 2', rating: '4', filesize: 1536, downloadedAt: 1700000000000 };

describe('My Library with odd records', () => {
  it('lists entries lacking fields with fallbacks, and leaves out what is no entry', async () => {
    shell = serveLibraryIndex({
      fixtures: [entry, { rid: 8, fixture: 'Wash', manufacturer: 12 }, null, 'text', { rid: 7, fixture: 'Spot again' }],
      lastUpdate: 1700000000000
    });
    render(MyLibraryDrawer);
    await screen.findByText('Wash');
    const rows = screen.getAllByRole('row').slice(1);
    expect(rows.map((row) => within(row).getAllByRole('cell').map((cell) => cell.textContent?.trim()))).toEqual([
      ['Maker', 'Spot', 'Rev 2', '4', '1.5 KB', expect.stringMatching(/2023/)],
      ['12', 'Wash', '—', '', '0 B', '—'],
      ['—', 'Spot again', '—', '', '0 B', '—']
    ]);
    expect(screen.getAllByRole('option').map((option) => option.textContent)).toEqual(['All manufacturers', 'Maker']);
  });

  it('an index without entries says the library holds none', async () => {
    shell = serveLibraryIndex({ lastUpdate: 'yesterday' });
    render(MyLibraryDrawer);
    expect(await screen.findByText('No fixtures in your library. Download fixtures from GDTF Share.')).toBeTruthy();
  });

  // The index is there but cannot be read: the drawer says so instead of an empty library.
  it.each([
    ['a list of entries by name', JSON.stringify({ fixtures: { Spot: entry } }), '"fixtures" is not a list'],
    ['a bare list', JSON.stringify([entry]), 'the file does not hold a JSON object'],
    ['a file cut short', '{"fixtures": [{"rid": 7', 'JSON']
  ])('an index holding %s is said to be unreadable', async (_, content, reason) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    shell = serveLibraryIndex(content, { raw: true });
    render(MyLibraryDrawer);
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toMatch(/^The fixture library could not be read: \/home\/u\/data\/KALVERIN_data\/fixture library\/user-library-index\.json \(.+\)$/);
    expect(alert.textContent).toContain(reason);
    expect(screen.queryByText(/No fixtures in your library/)).toBeNull();
  });
});
