import assert from 'node:assert/strict';
import { copyFileSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { prepareDataFolder } from './editor-steps.mjs';
import { App, makeHome, projectRoot } from './harness.mjs';

const BLADE = 'Robe_Lighting@Robin_MMX_Blade@2023-07-25__Beam_revision.gdtf';
const TESTDATA = join(projectRoot, '..', 'shared', 'testdata');

const clickButton = (app, label) =>
  app.waitFor(
    (text) => {
      const button = [...document.querySelectorAll('button, a')].find((b) => (b.innerText.trim() || b.ariaLabel) === text);
      button?.click();
      return Boolean(button);
    },
    { args: [label] }
  );

test('a GDTF file put in the fixture folder joins the library on refresh; the browser page asks for a login', async () => {
  const home = makeHome();
  const data = join(home, 'lighting');
  const library = join(data, 'KALVERIN_data', 'fixture library');
  const app = await App.start({ home });
  try {
    await prepareDataFolder(app, data);
    copyFileSync(join(TESTDATA, 'gdtf', BLADE), join(library, 'gdtf-files', BLADE));
    await clickButton(app, 'Open fixture library');
    await app.waitFor(() => document.body.innerText.includes('No fixtures in your library. Download fixtures from GDTF Share.'));
    await clickButton(app, 'Refresh local library');
    await app.waitFor(() => document.body.innerText.includes('Library sync complete: 1 fixture added'));
    await app.waitFor(() => [...document.querySelectorAll('td')].some((cell) => cell.innerText === 'Robin MMX Blade'));
    await app.screenshot('library-drawer');
    const index = JSON.parse(readFileSync(join(library, 'user-library-index.json'), 'utf8'));
    assert.equal(index.fixtures.length, 1);
    assert.deepEqual(
      { ...index.fixtures[0], rid: index.fixtures[0].rid < 0, downloadedAt: typeof index.fixtures[0].downloadedAt },
      {
        rid: true,
        fixture: 'Robin MMX Blade',
        manufacturer: 'Robe Lighting',
        revision: 'Local',
        uploader: 'Local',
        rating: '0',
        version: index.fixtures[0].version,
        filesize: readFileSync(join(TESTDATA, 'gdtf', BLADE)).length,
        modes: index.fixtures[0].modes,
        filePath: join(library, 'gdtf-files', BLADE),
        downloadedAt: 'number'
      }
    );
    assert.equal(index.fixtures[0].modes.length, 3);

    await clickButton(app, 'import from gdtf-share');
    await app.waitFor(() => document.body.innerText.includes('GDTF Share Login'));
    assert.equal(await app.execute(() => location.pathname), '/gdtf-browser');
    assert.ok(await app.execute(() => Boolean(document.querySelector('input[placeholder="gdtf-share_username"]'))));
    await app.screenshot('gdtf-browser-login');
  } finally {
    await app.quit();
  }
});
