import { fireEvent, render, screen } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { GDTF_PASSWORD_KEY } from '$lib/services/gdtf-password';
import { GDTFShareClient } from '$lib/services/gdtf-share/client';
import type { GdtfListResponse, GdtfRevision } from '$lib/services/gdtf-share/records';
import { createDownloadController } from '$lib/services/gdtf-share/download-controller.svelte';
import { createRevisionListState } from '$lib/services/gdtf-share/revision-list.svelte';
import { notifications } from '$lib/services/notifications.svelte';
import { SETTINGS_KEY } from '$lib/services/settings';
import { installShellDouble, type ShellDouble } from '$lib/shell/testing';
import GdtfBrowserPage from './GdtfBrowserPage.svelte';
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

describe('the browser page', () => {
  const toasts = () => notifications.toasts.map((toast) => [toast.variant, toast.message]);
  // Each step is checked against the toasts it raised alone: a toast goes after a few seconds.
  const dismissToasts = () => {
    for (const toast of [...notifications.toasts]) notifications.dismiss(toast.id);
  };

  // The page after the saved login, over a service that answers the list with `list`.
  async function page(list: () => GdtfListResponse, commands: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
    dismissToasts();
    localStorage.setItem(SETTINGS_KEY, JSON.stringify({ dataDirectory: '/home/u/data', gdtfName: 'me' }));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    shell = installShellDouble({ commands: { gdtf_login: () => ({ result: true }), gdtf_get_list: list, ...commands } });
    shell.secrets.set(GDTF_PASSWORD_KEY, 'good');
    render(GdtfBrowserPage);
    return userEvent.setup();
  }

  afterEach(() => localStorage.clear());

  it('tells in a toast that the library is unavailable, after the login and after each refresh', async () => {
    const user = await page(() => ({ result: false, error: 'Service en maintenance' }));
    expect(await screen.findByText('Service en maintenance')).toBeTruthy();
    await vi.waitFor(() => expect(toasts()).toEqual([['error', 'Library unavailable — check connection']]));
    dismissToasts();
    await user.click(screen.getByRole('button', { name: 'Refresh' }));
    await vi.waitFor(() => expect(toasts()).toEqual([['error', 'Library unavailable — check connection']]));
  });

  it('tells in a toast how a download and a bulk download ended', async () => {
    const user = await page(() => ({ result: true, list: [revision(1), revision(2)] }), {
      check_data_directory_structure: () => ({ success: true }),
      read_user_library: () => ({ success: true, content: null }),
      write_user_library: () => ({ success: true }),
      gdtf_download_file: ({ rid, outputPath }) => (rid === 1 ? { result: true, filePath: outputPath } : { result: false, error: 'Not found' })
    });
    await user.click(await screen.findByRole('button', { name: 'Download Spot 1' }));
    await user.click(await screen.findByRole('button', { name: 'Download' }));
    await vi.waitFor(() => expect(toasts()).toEqual([['success', 'GDTF downloaded: Spot 1']]));

    dismissToasts();
    await user.click(screen.getByRole('checkbox', { name: 'Select page' }));
    await user.click(screen.getByRole('button', { name: 'Download selection' }));
    await user.click(await screen.findByRole('button', { name: 'Download all' }));
    await vi.waitFor(() => expect(toasts()).toEqual([['info', 'Download complete: 1 succeeded, 1 failed']]));
  });
});
