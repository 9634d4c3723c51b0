import { render, screen } from '@testing-library/svelte';
import userEvent, { type UserEvent } from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { notifications } from '$lib/services/notifications.svelte';
import { SETTINGS_KEY } from '$lib/services/settings';
import { installShellDouble, type DialogAnswers, type ShellDouble } from '$lib/shell/testing';
import HomePage from './HomePage.svelte';
import ShowsPage from './ShowsPage.svelte';

let shell: ShellDouble;

const toasts = () => notifications.toasts.map((toast) => [toast.variant, toast.message]);

beforeEach(() => {
  for (const toast of [...notifications.toasts]) notifications.dismiss(toast.id);
});

afterEach(() => {
  shell.uninstall();
  localStorage.clear();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function serveIndex(answer: () => unknown, commands: Record<string, () => unknown> = {}, dialogs: DialogAnswers = {}) {
  localStorage.setItem(SETTINGS_KEY, JSON.stringify({ dataDirectory: '/home/u/data' }));
  vi.stubGlobal('fetch', async () => new Response('[]'));
  shell = installShellDouble({ commands: { read_show_index: answer, ...commands }, dialogs });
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

describe('the show pages tell in a toast what failed', () => {
  it.each(pages)('%s: an index that cannot be read, with the text it shows in place of the list', async (_, page) => {
    serveIndex(() => '{"shows": [');
    render(page);
    const alert = (await screen.findAllByText(/^Could not read shows list: /)).find((shown) => shown.getAttribute('role') === 'alert');
    await vi.waitFor(() => expect(toasts()).toEqual([['error', alert?.textContent]]));
  });

  const show = { id: 's1', name: 'Main Stage', description: '', created: 'c', modified: 'm', jsonUrl: '' };
  const listed = JSON.stringify({ shows: [show], lastUpdate: 1 });
  // What the index file holds; a case may change it after the page listed it.
  let index = listed;

  type Title = (typeof pages)[number][0];
  type Press = (name: string) => Promise<void>;
  // Runs one of the page's own controls: the home page keeps them in its floating menu.
  const pressers: Record<Title, (user: UserEvent, name: string) => Promise<void>> = {
    'All Shows': (user, name) => user.click(screen.getByRole('button', { name })),
    'My Shows': async (user, name) => {
      await user.click(screen.getByRole('button', { name: 'Create or import' }));
      await user.click(screen.getByRole('button', { name }));
    }
  };
  const createShow = (button: string) => async (user: UserEvent, press: Press) => {
    await press('New Show');
    await user.type(await screen.findByPlaceholderText('marvelous show'), 'Arena');
    await user.click(screen.getByRole('button', { name: button }));
  };
  const both: Title[] = ['All Shows', 'My Shows'];
  const cases: { what: string; on: Title[]; act: (user: UserEvent, press: Press) => Promise<void>; text: string }[] = [
    { what: 'creating a show the index refuses', on: both, act: createShow('Create Show'), text: 'Error creating show' },
    { what: 'creating and opening a show the index refuses', on: both, act: createShow('Create & Edit'), text: 'Error creating show' },
    { what: 'an MVR open dialog that fails', on: both, act: (_, press) => press('Import MVR'), text: 'Error creating show: portal gone' },
    {
      what: 'deleting a show another window deleted',
      on: both,
      act: async (user) => {
        index = '{"shows":[],"lastUpdate":2}';
        await user.click(screen.getByRole('button', { name: 'Delete' }));
      },
      text: 'Error deleting show: Show not found'
    },
    {
      what: 'saving an edit the index refuses',
      on: ['All Shows'],
      act: async (user) => {
        await user.click(screen.getByRole('button', { name: 'Edit info' }));
        await user.click(screen.getByRole('button', { name: 'Save' }));
      },
      text: 'Error saving changes'
    }
  ];
  const runs = pages.flatMap(([title, page]) => cases.filter(({ on }) => on.includes(title)).map((run) => [title, run.what, { title, page, ...run }] as const));

  it.each(runs)('%s: %s', async (_title, _what, { title, page, act, text }) => {
    index = listed;
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const open = () => {
      throw 'portal gone';
    };
    serveIndex(() => index, { write_show_index: () => Promise.reject('denied') }, { confirm: true, open });
    const user = userEvent.setup();
    render(page);
    expect(await screen.findByRole('link', { name: 'Main Stage' })).toBeTruthy();
    await act(user, (name) => pressers[title](user, name));
    await vi.waitFor(() => expect(toasts()).toEqual([['error', text]]));
  });
});
