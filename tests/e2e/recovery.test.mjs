// What a crash leaves behind, as a user meets it: a web process that dies under the open
// show, and the temporary files of writes that were killed.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { openDrawer, openEditorOfNewShow, prepareDataFolder, waitForCanvas } from './editor-steps.mjs';
import { App, buildDir, eventually, makeHome, programOf, webProcessesOf, windowsOf, xcommand } from './harness.mjs';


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
    assert.equal((await windowsOf(program, '^kalverin$')).length, 1, 'the window stays');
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
