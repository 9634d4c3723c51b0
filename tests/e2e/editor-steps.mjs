// Steps that several editor cases share: the data folder, saved shows, keys, the save dialog.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { answerInPage, shellCall } from './harness.mjs';

// The data folder as the set-up leaves it: the settings record and the folder tree.
export async function prepareDataFolder(app, folder) {
  await app.execute((root) => localStorage.setItem('kalverin_settings', JSON.stringify({ dataDirectory: root })), folder);
  await shellCall(app, 'invoke', 'create_data_directory_structure', { rootPath: folder });
  await app.reload();
}

// Writes `show` as the one saved show `id` of a fresh data folder, opens its editor and waits
// until it has loaded; answers the data folder's root and the document's path.
export async function openSavedShow(app, id, show) {
  const data = join(app.home, 'lighting');
  await prepareDataFolder(app, data);
  const root = join(data, 'KALVERIN_data');
  const documentPath = join(root, 'shows', 'json', `${id}.json`);
  writeFileSync(documentPath, JSON.stringify(show, null, 2));
  const record = { id, name: show.name, description: '', created: '2026-01-01T00:00:00.000Z', jsonUrl: documentPath };
  writeFileSync(join(root, 'shows', 'shows-index.json'), JSON.stringify({ shows: [record], lastUpdate: 1 }, null, 2));
  await app.navigate(`/shows/${id}`);
  await app.waitFor(() => document.querySelector('canvas:not(.invisible)') && !document.body.innerText.includes('Loading show'), {
    timeout: 60000
  });
  return { root, documentPath };
}

export function keys(app, ...actions) {
  return app.request('POST', app.session('/actions'), {
    actions: [{ type: 'key', id: 'keyboard', actions }]
  });
}

export const CONTROL = '\uE009';
export const press = (value) => [
  { type: 'keyDown', value },
  { type: 'keyUp', value }
];

// Finds and clicks the button of that label in one step, so a page that reloads in between
// is simply tried again.
export const clickButton = (app, label) =>
  app.waitFor(
    (text) => {
      const button = [...document.querySelectorAll('button')].find((b) => (b.innerText.trim() || b.ariaLabel) === text);
      button?.click();
      return Boolean(button);
    },
    { args: [label] }
  );

// Opens a drawer by its tab in the rail, whatever its place (and hot key) there.
export function openDrawer(app, id) {
  return app.execute((tab) => document.getElementById(`drawer-tab-${tab}`).click(), id);
}

export const saveKeys = (app) => keys(app, { type: 'keyDown', value: CONTROL }, ...press('s'), { type: 'keyUp', value: CONTROL });

// The save dialog cannot be clicked under Xvfb: it answers with `path` and records what it was asked.
export async function answerSaveDialog(app, path) {
  await app.execute(() => (window.saveDialogCalls = []));
  return answerInPage(
    app,
    (kind, name, args, answer) => {
      if (kind !== 'plugin' || name !== 'dialog.save') return undefined;
      window.saveDialogCalls.push(args);
      return answer;
    },
    path
  );
}

// Waits until the editor shows the named show's scene.
export const waitForCanvas = (app, name) =>
  app.waitFor(
    (title) =>
      document.querySelector(`canvas[aria-label="3D scene — ${title}"]`) &&
      !document.querySelector('canvas').classList.contains('invisible'),
    { args: [name], timeout: 30000 }
  );

// Clicks the element of the selector with a line of text that is the given text.
function clickByText(selector, text) {
  const element = [...document.querySelectorAll(selector)].find((candidate) =>
    candidate.innerText.split('\n').some((line) => line.trim() === text)
  );
  element?.click();
  return Boolean(element);
}

// Opens a toolbar group and runs one of its actions.
export async function chooseToolbarAction(app, group, action) {
  await app.waitFor(clickByText, { args: ['[role="toolbar"] button[aria-expanded]', group] });
  await app.waitFor(clickByText, { args: ['[role="menuitem"]', action] });
}

// Creates a show on the shows page and opens its editor; answers the show's id.
export async function openEditorOfNewShow(app, name) {
  await app.navigate('/shows');
  await app.waitFor(() => [...document.querySelectorAll('button')].some((b) => b.innerText.includes('New Show')));
  await app.execute(() => [...document.querySelectorAll('button')].find((b) => b.innerText.includes('New Show')).click());
  await app.waitFor(() => document.getElementById('show-name'));
  await app.execute((name) => {
    const field = document.getElementById('show-name');
    field.value = name;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  }, name);
  await app.execute(() => [...document.querySelectorAll('button')].find((b) => b.innerText.includes('Create & Edit')).click());
  await app.waitFor(() => location.pathname.startsWith('/shows/') && document.querySelector('canvas[aria-label]'));
  return app.execute(() => decodeURIComponent(location.pathname.split('/').pop()));
}

