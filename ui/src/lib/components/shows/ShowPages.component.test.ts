import { render, screen } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SETTINGS_KEY } from '$lib/services/settings';
import { installShellDouble, type ShellDouble } from '$lib/shell/testing';
import HomePage from './HomePage.svelte';
import ShowsPage from './ShowsPage.svelte';

let shell: ShellDouble;

afterEach(() => {
  shell.uninstall();
  localStorage.clear();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function serveIndex(answer: () => unknown) {
  localStorage.setItem(SETTINGS_KEY, JSON.stringify({ dataDirectory: '/home/u/data' }));
  vi.stubGlobal('fetch', async () => new Response('[]'));
  shell = installShellDouble({ commands: { read_show_index: answer } });
}

// Each page, and what it says when the index holds no shows.
const pages = [
  ['All Shows', ShowsPage, 'No shows yet.'],
  ['My Shows', HomePage, 'No shows yet — hit + to create one']
] as const;

describe('the show pages over an index that cannot be read', () => {
  it.each(pages)('%s says why in place of the empty list', async (_, page, empty) => {
    serveIndex(() => '{"shows": [');
    render(page);
    const alerts = await screen.findAllByText(/^Could not read shows list: /);
    expect(alerts.some((alert) => alert.getAttribute('role') === 'alert')).toBe(true);
    expect(screen.queryByText(empty)).toBeNull();
  });

  it.each(pages)('%s says an empty index holds no shows', async (_, page, empty) => {
    serveIndex(() => '{"shows":[],"lastUpdate":0}');
    render(page);
    expect(await screen.findByText(empty)).toBeTruthy();
    expect(screen.queryByText(/^Could not read shows list: /)).toBeNull();
  });
});
