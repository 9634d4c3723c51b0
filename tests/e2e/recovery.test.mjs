// What a crash leaves behind, as a user meets it: a web process that dies under the open
// show, and the temporary files of writes that were killed.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { clickButton, openDrawer, openEditorOfNewShow, prepareDataFolder, showDocumentWith, waitForCanvas } from './editor-steps.mjs';
import { App, appTest, buildDir, eventually, makeHome, programOf, webProcessesOf, windowsOf, xcommand } from './harness.mjs';


test('a web process that dies is replaced, and the user is told the open show had unsaved changes', async () => {
  const home = makeHome();
  const app = await App.start({ home });
  const program = programOf(app);
  try {
    await prepareDataFolder(app, join(home, 'lighting'));
    await openEditorOfNewShow(app, 'Crash Show');
    await waitForCanvas(app, 'Crash Show');
    await openDrawer(app, 'properties');
    await app.waitFor(() => document.querySelector('input[name="colorSource"][value="class"]'));
    await app.execute(() => document.querySelector('input[name="colorSource"][value="class"]').click());
    await app.waitFor(() => document.querySelector('[data-testid="unsaved-indicator"]'));

    const [dying] = webProcessesOf(program);
    process.kill(dying.pid, 'SIGKILL');
    // The driver's session ends with the page; the program runs on with a new page.
    const [notice] = await eventually(() => windowsOf(program, '^Unsaved changes lost$').then((w) => w.length && w), 'the notice');
    assert.ok(webProcessesOf(program).some((child) => child.pid !== dying.pid), 'a new web process');
    await xcommand('import', ['-window', 'root', join(buildDir, 'e2e-artifacts', 'web-process-ended.png')]).catch(() => {});
    await xcommand(join(buildDir, 'tests', 'x-close-window'), [notice]);
    await eventually(async () => (await windowsOf(program, '^Unsaved changes lost$')).length === 0, 'the notice to close');
    assert.equal((await windowsOf(program, '^Kalverin$')).length, 1, 'the window stays');
  } finally {
    process.kill(program, 'SIGTERM');
    await app.quit();
  }
});

test('temporary files that killed writes left are removed at the next start whatever their age, and later pages leave fresh ones', async () => {
  const home = makeHome();
  const data = join(home, 'lighting');
  const shows = join(data, 'KALVERIN_data', 'shows');
  const first = await App.start({ home });
  try {
    await prepareDataFolder(first, data);
  } finally {
    await first.quit();
  }
  const hourAgo = new Date(Date.now() - 3_600_000);
  const plant = (path, date) => {
    mkdirSync(join(path, '..'), { recursive: true });
    writeFileSync(path, '{"partly": ');
    utimesSync(path, date, date);
  };
  const leftOver = [
    join(shows, 'json', 'main_rig.json.tmp'),
    join(shows, 'json', 'main_rig.json.6c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f.tmp'),
    join(shows, 'shows-index.json.4242-0.tmp')
  ];
  for (const path of leftOver) plant(path, hourAgo);
  const justNow = join(shows, 'MVR', 'rig.mvr.0d1e2f3a-4b5c-4d6e-8f7a-9b0c1d2e3f4a.tmp');
  plant(justNow, new Date());
  plant(join(shows, 'json', 'notes.tmp'), hourAgo);

  const second = await App.start({ home });
  try {
    await eventually(() => [...leftOver, justNow].every((path) => !existsSync(path)), 'the left-over temporary files to go', 15000);
    assert.deepEqual(readdirSync(join(shows, 'json')), ['notes.tmp']);
    // A page after the first may meet a write of this run under way: it leaves a fresh file.
    const fresh = join(shows, 'json', 'other.json.0d1e2f3a-4b5c-4d6e-8f7a-9b0c1d2e3f4a.tmp');
    const old = join(shows, 'json', 'old.json.0d1e2f3a-4b5c-4d6e-8f7a-9b0c1d2e3f4a.tmp');
    plant(fresh, new Date());
    plant(old, new Date(Date.now() - 2 * 3_600_000));
    await second.navigate('/shows');
    await eventually(() => !existsSync(old), 'the temporary file over an hour old to go', 15000);
    assert.ok(existsSync(fresh), 'the fresh temporary file stays');
  } finally {
    await second.quit();
  }
});

appTest('a show whose file is gone is shown as such in the list and the editor, which removes it from the list', async (app) => {
  const data = join(app.home, 'lighting');
  await prepareDataFolder(app, data);
  const shows = join(data, 'KALVERIN_data', 'shows');
  const keptPath = join(shows, 'json', 'kept.json');
  writeFileSync(keptPath, JSON.stringify(showDocumentWith('Kept', [])));
  const record = (id, name, jsonUrl) => ({ id, name, description: '', created: '2026-01-01T00:00:00.000Z', jsonUrl });
  const indexPath = join(shows, 'shows-index.json');
  writeFileSync(indexPath, JSON.stringify({ shows: [record('kept', 'Kept', keptPath), record('gone', 'Gone', join(shows, 'json', 'gone.json'))], lastUpdate: 1 }));
  await app.reload();
  const missing = 'The file of this show is missing';
  const rows = await app.waitFor(() => {
    const found = [...document.querySelectorAll('tbody tr')].map((row) => row.innerText);
    return found.length === 2 && found;
  });
  assert.deepEqual(rows.map((row) => row.includes(missing)), [false, true]);
  await app.screenshot('show-list-file-missing');

  await app.navigate('/shows/gone');
  await app.waitFor((text) => document.body.innerText.includes(text), { args: [missing] });
  assert.match(await app.text(), /Failed to load show/);
  await app.screenshot('show-file-missing');
  await clickButton(app, 'Remove from the show list');
  await app.waitFor(() => location.pathname === '/shows' && document.body.innerText.includes('Total: 1 show'));
  assert.deepEqual(JSON.parse(readFileSync(indexPath, 'utf8')).shows.map((show) => show.id), ['kept']);
});
