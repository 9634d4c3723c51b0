import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { App, makeHome } from './harness.mjs';

const SHOW_NAME = 'E2E Show';

// The data folder as the set-up leaves it: the settings record and the folder tree.
async function prepareDataFolder(app, folder) {
  await app.execute((root) => localStorage.setItem('kalverin_settings', JSON.stringify({ dataDirectory: root })), folder);
  await app.executeAsync(
    (root) =>
      window.webkit.messageHandlers.kalverin.postMessage({
        kind: 'invoke',
        cmd: 'create_data_directory_structure',
        args: { rootPath: root }
      }),
    folder
  );
  await app.execute(() => location.reload());
}

function keys(app, ...actions) {
  return app.request('POST', app.session('/actions'), {
    actions: [{ type: 'key', id: 'keyboard', actions }]
  });
}

const CONTROL = '\uE009';
const press = (value) => [
  { type: 'keyDown', value },
  { type: 'keyUp', value }
];

// The save dialog cannot be clicked under Xvfb: it answers with `path` and records what it was asked.
function answerSaveDialog(app, path) {
  return app.execute((answer) => {
    const handler = window.webkit.messageHandlers.kalverin;
    const post = handler.postMessage.bind(handler);
    window.saveDialogCalls = [];
    handler.postMessage = (message) => {
      if (message.kind !== 'plugin' || message.op !== 'dialog.save') return post(message);
      window.saveDialogCalls.push(message.args);
      return Promise.resolve(answer);
    };
    return true;
  }, path);
}

async function openEditorOfNewShow(app) {
  await app.navigate('/shows');
  await app.waitFor(() => [...document.querySelectorAll('button')].some((b) => b.innerText.includes('New Show')));
  await app.execute(() => [...document.querySelectorAll('button')].find((b) => b.innerText.includes('New Show')).click());
  await app.waitFor(() => document.getElementById('show-name'));
  await app.execute((name) => {
    const field = document.getElementById('show-name');
    field.value = name;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  }, SHOW_NAME);
  await app.execute(() => [...document.querySelectorAll('button')].find((b) => b.innerText.includes('Create & Edit')).click());
  await app.waitFor(() => location.pathname.startsWith('/shows/') && document.querySelector('canvas[aria-label]'));
  return app.execute(() => decodeURIComponent(location.pathname.split('/').pop()));
}

const canvasReady = (name) => () =>
  document.querySelector(`canvas[aria-label="3D scene — ${name}"]`) &&
  !document.querySelector('canvas').classList.contains('invisible');

test('a new show is saved with Ctrl+S, reopens after a restart and asks before leaving with changes', async () => {
  const home = makeHome();
  const data = join(home, 'lighting');
  const documentPath = join(data, 'KALVERIN_data', 'shows', 'json', 'e2e_show.json');
  const indexPath = join(data, 'KALVERIN_data', 'shows', 'shows-index.json');
  let id;

  const first = await App.start({ home });
  try {
    await prepareDataFolder(first, data);
    id = await openEditorOfNewShow(first);
    await first.waitFor(canvasReady(SHOW_NAME));

    await keys(first, ...press('2'));
    await first.waitFor(() => document.querySelector('[data-testid="scene-object-count"]')?.innerText === '1');
    assert.equal(await first.execute(() => document.querySelector('[data-testid="unsaved-changes"]').innerText), 'No');
    await first.screenshot('editor-new-show');

    await answerSaveDialog(first, documentPath);
    await keys(first, { type: 'keyDown', value: CONTROL }, ...press('s'), { type: 'keyUp', value: CONTROL });
    await first.waitFor(() => document.body.innerText.includes('Show saved'));
    const [dialog] = await first.execute(() => window.saveDialogCalls);
    assert.equal(dialog.defaultPath, documentPath);

    assert.ok(existsSync(documentPath), 'the show document is on disk');
    assert.ok(!existsSync(`${documentPath}.tmp`), 'no temporary file is left');
    const document = JSON.parse(readFileSync(documentPath, 'utf8'));
    assert.equal(document.name, SHOW_NAME);
    assert.deepEqual(
      document.objects.filter((object) => object.type === 'MVRLayer').map((layer) => layer.name),
      ['Main Layer']
    );
    const record = JSON.parse(readFileSync(indexPath, 'utf8')).shows.find((show) => show.id === id);
    assert.equal(record.jsonUrl, documentPath);
  } finally {
    await first.quit();
  }

  const second = await App.start({ home });
  try {
    await second.navigate(`/shows/${encodeURIComponent(id)}`);
    await second.waitFor(canvasReady(SHOW_NAME));
    await keys(second, ...press('2'));
    await second.waitFor(() => document.querySelector('[data-testid="scene-object-count"]')?.innerText === '1');

    await keys(second, ...press('Escape'), ...press('1'));
    await second.waitFor(() => document.querySelector('input[name="colorSource"][value="class"]'));
    await second.execute(() => document.querySelector('input[name="colorSource"][value="class"]').click());
    await second.waitFor(() => document.querySelector('[data-testid="unsaved-indicator"]'));

    await second.execute(() => [...document.querySelectorAll('button')].find((b) => b.innerText.trim() === 'Exit').click());
    await second.waitFor(() => document.body.innerText.includes('Unsaved changes — Save before leaving?'));
    assert.match(await second.url(), /\/shows\/[^/]+$/);
    await second.screenshot('editor-exit-question');
  } finally {
    await second.quit();
  }
});
