// Steps that several editor cases share: the data folder, saved shows, keys, the save dialog.
import { readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { answerInPage, eventually, makeHome, shellCall } from './harness.mjs';
import { sendReceived, toastSinceInput } from './received-input.mjs';

// The data folder as the set-up leaves it: the settings record and the folder tree.
export async function prepareDataFolder(app, folder) {
  await app.execute((root) => localStorage.setItem('kalverin_settings', JSON.stringify({ dataDirectory: root })), folder);
  await shellCall(app, 'invoke', 'create_data_directory_structure', { rootPath: folder });
  await app.reload();
}

export const CONTROL = '\uE009';
export const ENTER = '\uE007';
export const DELETE = '\uE017';
export const ESCAPE = '\uE00C';
// The driver's codes of the keys the cases press, by the names the log gives them.
const KEY_NAMES = { '\uE003': 'Backspace', '\uE007': 'Enter', '\uE008': 'Shift', '\uE009': 'Control', '\uE00C': 'Escape', '\uE017': 'Delete' };

// Real key presses through the driver, to the focused element; checked to reach the page,
// and sent once more when none did (see received-input.mjs).
export function keys(app, ...actions) {
  const send = () => app.request('POST', app.session('/actions'), { actions: [{ type: 'key', id: 'keyboard', actions }] });
  const named = (type) => actions.filter((action) => action.type === type).map(({ value }) => KEY_NAMES[value] ?? value);
  const downs = named('keyDown');
  return sendReceived(app, downs.length ? `the keys ${downs.join(' ')}` : `the release of ${named('keyUp').join(' ')}`, send);
}

export const press = (value) => [
  { type: 'keyDown', value },
  { type: 'keyUp', value }
];

// Real key presses into the focused field, through the driver.
export const typeKeys = (app, text) => keys(app, ...[...text].flatMap(press));

// The start options of a program whose confirmation dialogs answer `confirm`.
export function answeringConfirm(confirm) {
  const home = makeHome();
  const answers = join(home, 'dialog-answers.json');
  writeFileSync(answers, JSON.stringify({ confirm }));
  return { home, env: { KALVERIN_TEST_DIALOG_ANSWERS: answers } };
}

// From now on the page notes each confirmation it asks in window.confirmCalls, and the answer
// it got, once it has it, in window.confirmAnswers; each still goes to the shell.
export function noteConfirms(app) {
  return app.execute(() => {
    window.confirmCalls = [];
    window.confirmAnswers = [];
    const bridge = window.__kalverinBridge;
    const call = bridge.call.bind(bridge);
    bridge.call = (kind, name, args, bytes) => {
      const answer = call(kind, name, args, bytes);
      if (kind === 'plugin' && name === 'dialog.confirm') {
        window.confirmCalls.push(JSON.parse(args));
        answer.then(
          ({ text }) => window.confirmAnswers.push(JSON.parse(text)),
          (error) => window.confirmAnswers.push({ error: String(error) })
        );
      }
      return answer;
    };
    return true;
  });
}

// A show document of that name holding the given object records.
export const showDocumentWith = (name, objects) => {
  const stamp = '2026-01-01T00:00:00.000Z';
  return { name, version: '1.0', createdAt: stamp, modifiedAt: stamp, objects };
};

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

// A saved show as the only one of a fresh data folder, opened in its editor once it is drawn.
// `document` is the show document, or a function giving it for the data folder's root; the
// file is named `file`, else after the id. Answers the data folder's root and the document's path.
export async function openSavedShow(app, { id, name, file = `${id}.json`, document }) {
  const data = join(app.home, 'lighting');
  await prepareDataFolder(app, data);
  const root = join(data, 'KALVERIN_data');
  const documentPath = join(root, 'shows', 'json', file);
  const show = typeof document === 'function' ? document(root) : document;
  writeFileSync(documentPath, JSON.stringify(show, null, 2));
  const record = { id, name: name ?? show.name, description: '', created: '2026-01-01T00:00:00.000Z', jsonUrl: documentPath };
  writeFileSync(join(root, 'shows', 'shows-index.json'), JSON.stringify({ shows: [record], lastUpdate: 1 }, null, 2));
  await app.navigate(`/shows/${id}`);
  await app.waitFor(() => {
    const canvas = document.querySelector('canvas');
    return canvas && !canvas.classList.contains('invisible') && !document.body.innerText.includes('Loading show');
  }, { timeout: 60000 });
  return { root, documentPath };
}

// Opens a drawer by its tab in the rail, whatever its place (and hot key) there.
export function openDrawer(app, id) {
  return app.execute((tab) => document.getElementById(`drawer-tab-${tab}`).click(), id);
}

// Opens a drawer unless it is open already (the editor opens a show with the drawer it was saved with).
export async function showDrawer(app, id) {
  const open = await app.execute((tab) => document.getElementById(`drawer-tab-${tab}`).getAttribute('aria-selected') === 'true', id);
  if (!open) await openDrawer(app, id);
}

export const showsText = (app, text) => app.waitFor((wanted) => document.body.innerText.includes(wanted), { args: [text] });
// True once no drawer is open and none is sliding.
export const drawersClosed = () =>
  [...document.querySelectorAll('[role="tabpanel"][aria-hidden]')].every(
    (panel) => panel.getAttribute('aria-hidden') === 'true' && !panel.getAnimations().some((animation) => animation.playState === 'running')
  );

export const withControl = (app, key) => keys(app, { type: 'keyDown', value: CONTROL }, ...press(key), { type: 'keyUp', value: CONTROL });
export const saveKeys = (app) => withControl(app, 's');
export const row = (uuid) => `tr[data-uuid="${uuid}"]`;

// Saves with Ctrl+S and reads the objects the show file then holds, by id.
export async function savedObjects(app, documentPath) {
  const before = statSync(documentPath).mtimeMs;
  await saveKeys(app);
  await eventually(() => statSync(documentPath).mtimeMs > before, 'the show file written');
  await toastSinceInput(app, 'Show saved');
  return Object.fromEntries(JSON.parse(readFileSync(documentPath, 'utf8')).objects.map((object) => [object.id, object]));
}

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


// Clicks the first button whose first line of text, or accessible name, is `label`, inside `scope` when given.
export function clickFirstLine(app, label, scope = 'body') {
  return app.waitFor(
    (text, selector) => {
      const button = [...(document.querySelector(selector)?.querySelectorAll('button') ?? [])].find(
        (candidate) => candidate.innerText.trim().split('\n')[0] === text || candidate.getAttribute('aria-label') === text
      );
      button?.click();
      return Boolean(button);
    },
    { args: [label, scope] }
  );
}

// In the View drawer: saves the current view as the proposed "View 1".
export async function saveFirstView(app) {
  await app.execute(() => document.getElementById('drawer-tab-view').click());
  await clickFirstLine(app, 'Save View');
  await app.waitFor(() => document.getElementById('view-name-field')?.value === 'View 1');
  await clickFirstLine(app, 'Save', 'form');
  await app.waitFor(() => document.querySelector('[aria-label="Recall — View 1"]'));
}

// Opens the technical file and places "View 1" on its page in a viewport-image block, once
// the block's picture is drawn.
export async function placeFirstViewOnPage(app) {
  await app.execute(() => document.getElementById('drawer-tab-technical-file').click());
  await app.waitFor(() => document.body.innerText.includes('Click "+ Add Block" to add content'));
  await clickFirstLine(app, '+ Add Block');
  await clickFirstLine(app, 'Viewport Image');
  await clickFirstLine(app, 'Configure view', '[data-page-id]');
  await clickFirstLine(app, 'View 1', '[data-page-id]');
  await app.waitFor(() => document.querySelector('[data-page-id] img[alt="View 1"]')?.naturalWidth === 800, { timeout: 30000 });
}

// The editor of a new show; with `change`, one change it has not saved.
export async function openEditorWithChange(app, name, { change = true } = {}) {
  await prepareDataFolder(app, join(app.home, 'lighting'));
  const id = await openEditorOfNewShow(app, name);
  await waitForCanvas(app, name);
  if (change) {
    // "]" makes the next layer active: a change of the show.
    await keys(app, ...press(']'));
    await app.waitFor(() => document.querySelector('[data-testid="unsaved-indicator"]'));
  }
  return id;
}

// What the editor asks before it is left with unsaved changes.
export const LEAVE_QUESTION = 'Unsaved changes — Save before leaving?';

export const questionShown = (app) => app.waitFor((text) => document.body.innerText.includes(text), { args: [LEAVE_QUESTION] });

// Page function: the page point of the toast's button with that text or label.
export function toastButton(label) {
  const region = document.querySelector('[aria-label="Notifications"]');
  const button = [...(region?.querySelectorAll('button') ?? [])].find(
    (candidate) => candidate.innerText.trim() === label || candidate.getAttribute('aria-label') === label
  );
  if (!button) return null;
  const rect = button.getBoundingClientRect();
  return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
}

// Page function: the table rows of the off-screen block the export lays out, kept in
// window.printedRows as each block is mounted, before it becomes a picture.
function notePrintedRows() {
  window.printedRows = [];
  new MutationObserver(() => {
    const box = [...document.body.children].find((element) => element.style?.left === '-100000px');
    const rows = box ? [...box.querySelectorAll('tbody tr')] : [];
    if (rows.length === 0) return;
    window.printedRows = rows.map((row) => ({
      name: row.cells[0].innerText.trim(),
      cells: [...row.cells].map((cell) => cell.innerText.trim()),
      indent: parseFloat(getComputedStyle(row.cells[0]).paddingLeft)
    }));
  }).observe(document.body, { childList: true, subtree: true });
  return true;
}

// Exports the technical file's PDF from its open editor; answers the rows its table blocks printed.
export async function exportPdfNotingRows(app) {
  await app.execute(notePrintedRows);
  await app.execute(() => [...document.querySelectorAll('button')].find((button) => button.innerText.trim() === 'Export PDF').click());
  await app.waitFor(() => document.body.innerText.includes('PDF exported'), { timeout: 180000 });
  return app.execute(() => window.printedRows);
}
