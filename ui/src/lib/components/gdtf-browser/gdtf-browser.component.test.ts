import { fireEvent, render, screen } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { GDTFShareClient } from '$lib/services/gdtf-share/client';
import type { GdtfListResponse, GdtfRevision } from '$lib/services/gdtf-share/records';
import { createDownloadController } from '$lib/services/gdtf-share/download-controller.svelte';
import { createRevisionListState } from '$lib/services/gdtf-share/revision-list.svelte';
import { installShellDouble, type ShellDouble } from '$lib/shell/testing';
import RatingStars from './RatingStars.svelte';
import RevisionPagination from './RevisionPagination.svelte';
import RevisionTable from './RevisionTable.svelte';

let shell: ShellDouble;
afterEach(() => {
  shell.uninstall();
  vi.restoreAllMocks();
});

const revision = (rid: number): GdtfRevision => ({ rid, fixture: `Spot ${rid}`, manufacturer: 'Maker', revision: 'r1', uploader: 'User', rating: '3', version: '1.1', modes: [], filesize: 10 });

// The list state after loading from a service that answers `list`, and its client.
async function loaded(list: GdtfListResponse) {
  shell = installShellDouble({ commands: { gdtf_login: () => ({ result: true }), gdtf_get_list: () => list } });
  vi.spyOn(console, 'error').mockImplementation(() => {});
  const client = new GDTFShareClient();
  await client.login('me', 'good');
  const state = createRevisionListState(client);
  await state.loadRevisions();
  return { state, client };
}

// The footer of a list loaded from a service that answers `list`.
async function footer(list: GdtfListResponse) {
  render(RevisionPagination, { list: (await loaded(list)).state });
}

const enabled = () => ['First', 'Previous', 'Next', 'Last'].map((name) => !screen.getByRole('button', { name }).hasAttribute('disabled'));

describe('revision pagination', () => {
  it('offers no page to go to after a failed list', async () => {
    await footer({ result: false, error: 'Erreur de récupération' });
    expect(screen.getByText('Page 0 of 0')).toBeTruthy();
    expect(enabled()).toEqual([false, false, false, false]);
  });

  it('pages forward to the last page and back', async () => {
    await footer({ result: true, list: Array.from({ length: 120 }, (_, i) => revision(i + 1)) });
    expect(screen.getByText('Page 1 of 3')).toBeTruthy();
    expect(enabled()).toEqual([false, false, true, true]);
    await fireEvent.click(screen.getByRole('button', { name: 'Last' }));
    expect(screen.getByText('Page 3 of 3')).toBeTruthy();
    expect(enabled()).toEqual([true, true, false, false]);
    await fireEvent.click(screen.getByRole('button', { name: 'Previous' }));
    expect(screen.getByText('Page 2 of 3')).toBeTruthy();
  });
});

describe('revision table', () => {
  it('makes a page of rows ten a frame, starting again with the first ten on every page', async () => {
    const { state, client } = await loaded({ result: true, list: Array.from({ length: 120 }, (_, i) => revision(i + 1)) });
    render(RevisionTable, { list: state, downloads: createDownloadController(() => state.revisions, client) });
    const rows = () => screen.queryAllByRole('checkbox', { name: /^Select Spot/ }).map((box) => box.getAttribute('aria-label'));
    expect(rows()).toEqual(Array.from({ length: 10 }, (_, i) => `Select Spot ${i + 1}`));
    await vi.waitFor(() => expect(rows()).toHaveLength(50));
    expect(screen.getByText('Affichage 1 à 50 sur 120 fixture(s)')).toBeTruthy();
    flushSync(() => state.goToPage(3));
    expect(rows()).toEqual(Array.from({ length: 10 }, (_, i) => `Select Spot ${i + 101}`));
    await vi.waitFor(() => expect(rows()).toHaveLength(20));
  });
});

describe('rating stars', () => {
  it('draws full, half and empty stars as pictures, no glyphs', () => {
    shell = installShellDouble({ commands: {} });
    const { container } = render(RatingStars, { rating: '3.5' });
    const picture = screen.getByRole('img', { name: 'Rating 3.5' });
    expect([...picture.querySelectorAll('[data-star]')].map((star) => star.getAttribute('data-star'))).toEqual(['full', 'full', 'full', 'half', 'empty']);
    expect(container.textContent?.trim()).toBe('');
  });
});
