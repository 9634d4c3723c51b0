import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { chooseToolbarAction, openDrawer, openEditorOfNewShow, prepareDataFolder, saveKeys, waitForCanvas } from './editor-steps.mjs';
import { App, makeHome } from './harness.mjs';
import { toastSinceInput } from './received-input.mjs';

const SHOW_NAME = 'E2E Show';

// Points the show's index record at another document file.
function pointShowAt(indexPath, id, path) {
  const index = JSON.parse(readFileSync(indexPath, 'utf8'));
  index.shows.find((show) => show.id === id).jsonUrl = path;
  writeFileSync(indexPath, JSON.stringify(index));
}

test('a new show is saved with Ctrl+S, reopens after a restart and asks before leaving with changes', async () => {
  const home = makeHome();
  const data = join(home, 'lighting');
  const documentPath = join(data, 'KALVERIN_data', 'shows', 'json', 'e2e_show.json');
  const indexPath = join(data, 'KALVERIN_data', 'shows', 'shows-index.json');
  // The save dialog cannot be clicked under Xvfb: the program takes its answers from this file.
  const answers = join(home, 'dialog-answers.json');
  writeFileSync(answers, JSON.stringify({ save: documentPath }));
  const env = { KALVERIN_TEST_DIALOG_ANSWERS: answers };
  let id;

  const first = await App.start({ home, env });
  try {
    await prepareDataFolder(first, data);
    id = await openEditorOfNewShow(first, SHOW_NAME);
    await waitForCanvas(first, SHOW_NAME);

    await openDrawer(first, 'info');
    await first.waitFor(() => document.querySelector('[data-testid="scene-object-count"]')?.innerText === '1');
    assert.equal(await first.execute(() => document.querySelector('[data-testid="unsaved-changes"]').innerText), 'No');
    await first.screenshot('editor-new-show');

    await saveKeys(first);
    await toastSinceInput(first, 'Show saved');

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

  const second = await App.start({ home, env });
  try {
    await second.navigate(`/shows/${encodeURIComponent(id)}`);
    await waitForCanvas(second, SHOW_NAME);
    await openDrawer(second, 'info');
    await second.waitFor(() => document.querySelector('[data-testid="scene-object-count"]')?.innerText === '1');

    await openDrawer(second, 'properties');
    await second.waitFor(() => document.querySelector('input[name="colorSource"][value="class"]'));
    await second.execute(() => document.querySelector('input[name="colorSource"][value="class"]').click());
    await second.waitFor(() => document.querySelector('[data-testid="unsaved-indicator"]'));

    await chooseToolbarAction(second, 'File', 'Exit');
    await second.waitFor(() => document.body.innerText.includes('Unsaved changes — Save before leaving?'));
    assert.match(await second.url(), /\/shows\/[^/]+$/);
    await second.screenshot('editor-exit-question');
  } finally {
    await second.quit();
  }
});

test('a show whose file is gone refuses saving, and an unknown show is not found', async () => {
  const home = makeHome();
  const data = join(home, 'lighting');
  const missing = join(data, 'KALVERIN_data', 'shows', 'json', 'gone.json');
  const app = await App.start({ home });
  try {
    await prepareDataFolder(app, data);
    const id = await openEditorOfNewShow(app, SHOW_NAME);
    const indexPath = join(data, 'KALVERIN_data', 'shows', 'shows-index.json');
    pointShowAt(indexPath, id, missing);

    await app.reload();
    await app.waitFor(() => document.body.innerText.includes('Failed to load show'));
    assert.match(await app.text(), /The file of this show is missing/);
    await saveKeys(app);
    await app.waitFor(() =>
      document.body.innerText.includes('Show failed to load — saving is disabled to protect the file on disk.')
    );
    assert.ok(!existsSync(missing), 'nothing is written');

    await app.navigate('/shows/no-such-show');
    await app.waitFor(() => document.body.innerText.includes('Show not found'));
    assert.match(await app.text(), /Back to shows list/);
  } finally {
    await app.quit();
  }
});

test('a file that cannot be read as a show is refused with a sentence and never written over', async () => {
  const home = makeHome();
  const data = join(home, 'lighting');
  const app = await App.start({ home });
  try {
    await prepareDataFolder(app, data);
    const id = await openEditorOfNewShow(app, SHOW_NAME);
    const indexPath = join(data, 'KALVERIN_data', 'shows', 'shows-index.json');
    const cases = [
      ['wrapped.json', [{ name: SHOW_NAME, objects: [] }], 'The show file does not hold a show document.'],
      ['no-objects.json', { name: SHOW_NAME, objects: null }, 'The show file is damaged: its "objects" entry is not a list.']
    ];
    for (const [file, content, sentence] of cases) {
      const path = join(data, 'KALVERIN_data', 'shows', 'json', file);
      const text = JSON.stringify(content);
      writeFileSync(path, text);
      pointShowAt(indexPath, id, path);

      await app.reload();
      await app.waitFor(() => document.body.innerText.includes('Failed to load show'));
      assert.ok((await app.text()).includes(sentence), sentence);
      await saveKeys(app);
      await app.waitFor(() =>
        document.body.innerText.includes('Show failed to load — saving is disabled to protect the file on disk.')
      );
      assert.equal(readFileSync(path, 'utf8'), text, `${file} is left as it was`);
    }
    await app.screenshot('editor-not-a-show');
  } finally {
    await app.quit();
  }
});
