// An MVR archive picked on the home page goes to the editor of a show made for it, which joins
// the list only once its document is written: a failed import leaves the list as it was, and an
// editor that cannot open the show keeps the archive waiting without reading it.
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { clickButton, prepareDataFolder } from './editor-steps.mjs';
import { App, appTest, makeHome } from './harness.mjs';
import { bladeRig, storedZip } from './mvr-builder.mjs';
test('an import that fails leaves the show list as it was, says so and writes no show', async () => {
  const home = makeHome();
  const data = join(home, 'lighting');
  const archive = join(home, 'broken.mvr');
  // An archive without a scene description.
  writeFileSync(archive, storedZip([{ name: 'readme.txt', data: Buffer.from('no scene here') }]));
  const answers = join(home, 'dialog-answers.json');
  writeFileSync(answers, JSON.stringify({ open: archive }));
  const app = await App.start({ home, env: { KALVERIN_TEST_DIALOG_ANSWERS: answers } });
  const indexPath = join(data, 'KALVERIN_data', 'shows', 'shows-index.json');
  try {
    await prepareDataFolder(app, data);
    const index = JSON.stringify({ shows: [{ id: 'arena', name: 'Arena', description: '', created: '2026-01-01T00:00:00.000Z', jsonUrl: '' }], lastUpdate: 1 });
    writeFileSync(indexPath, index);
    await clickButton(app, 'Create or import');
    await clickButton(app, 'Import MVR');
    await app.waitFor(() => document.body.innerText.includes('Failed to load show'), { timeout: 30000 });
    assert.match(await app.text(), /Import failed: /);
    await app.screenshot('failed-import');
    assert.equal(readFileSync(indexPath, 'utf8'), index);
    assert.equal(await app.execute(() => sessionStorage.getItem('kalverin:pendingMvrPath')), null);
    assert.deepEqual(readdirSync(join(data, 'KALVERIN_data', 'shows', 'json')), []);
  } finally {
    await app.quit();
  }
});

appTest('an editor that cannot find its show keeps the waiting archive and reads none of it', async (app) => {
  const data = join(app.home, 'lighting');
  const rigs = join(app.home, 'rigs');
  mkdirSync(rigs);
  const archive = join(rigs, 'rig.mvr');
  writeFileSync(archive, bladeRig(1));
  await prepareDataFolder(app, data);
  await app.execute((path) => {
    sessionStorage.setItem('kalverin:pendingMvrPath', path);
    sessionStorage.setItem('kalverin:pendingMvrShow', 'missing-show');
  }, archive);
  await app.navigate('/shows/missing-show');
  await app.waitFor(() => document.body.innerText.includes('Show not found'));
  assert.deepEqual(await app.execute(() => [sessionStorage.getItem('kalverin:pendingMvrPath'), sessionStorage.getItem('kalverin:pendingMvrShow')]), [
    archive,
    'missing-show'
  ]);
  const root = join(data, 'KALVERIN_data');
  for (const folder of [join('shows', 'MVR'), join('fixture library', 'gdtf-files'), '3d files']) {
    assert.deepEqual(readdirSync(join(root, folder)), [], `${folder} stays empty`);
  }
});
