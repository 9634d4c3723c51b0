import assert from 'node:assert/strict';
import { copyFileSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { prepareDataFolder } from './editor-steps.mjs';
import { answerInPage, appTest, testDataDir } from './harness.mjs';

const BLADE = 'Robe_Lighting@Robin_MMX_Blade@2023-07-25__Beam_revision.gdtf';

const SERVICE_LIST = [
  { rid: 11, fixture: 'Robin MMX Blade', manufacturer: 'Robe Lighting', revision: 'Beam revision', uploader: 'Manuf.', rating: '4.5', version: '1.2', filesize: 2700000, modes: [{ name: 'Mode 1', dmxfootprint: 30 }] },
  { rid: 12, fixture: 'Par 64', manufacturer: 'abc lighting', revision: 'r1', uploader: 'someone', rating: '3', version: '1.1', modes: [] }
];

// Sets a field's value as typing would, so that its bindings see it.
const typeInto = (app, selector, value) =>
  app.execute(
    (target, text) => {
      const input = document.querySelector(target);
      input.value = text;
      input.dispatchEvent(new Event('input', { bubbles: true }));
      return true;
    },
    selector,
    value
  );

// Finds and clicks in one step, by visible text or accessible name.
const clickButton = (app, label) =>
  app.waitFor(
    (text) => {
      const button = [...document.querySelectorAll('button, a')].find((b) => b.innerText.trim() === text || b.ariaLabel === text);
      button?.click();
      return Boolean(button);
    },
    { args: [label] }
  );

appTest('a GDTF file put in the fixture folder joins the library on refresh; the browser page asks for a login', async (app) => {
  const data = join(app.home, 'lighting');
  const library = join(data, 'KALVERIN_data', 'fixture library');
  await prepareDataFolder(app, data);
  copyFileSync(join(testDataDir, 'gdtf', BLADE), join(library, 'gdtf-files', BLADE));
  // Clicked until the drawer shows, as the page may still be reloading after the set-up.
  await app.waitFor(() => {
    document.querySelector('button[aria-label="Open fixture library"]')?.click();
    return document.body.innerText.includes('No fixtures in your library. Download fixtures from GDTF Share.');
  });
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
      filesize: readFileSync(join(testDataDir, 'gdtf', BLADE)).length,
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

  // The service is out of reach here: its two commands are answered in the page.
  await answerInPage(
    app,
    (kind, name, args, list) => {
      if (name === 'gdtf_login') return { result: args.password === 'secret' };
      if (name === 'gdtf_get_list') return { result: true, timestamp: 1700000000, list };
      return undefined;
    },
    SERVICE_LIST
  );
  await typeInto(app, 'input[placeholder="gdtf-share_username"]', 'me');
  await typeInto(app, 'input[type="password"]', 'secret');
  await clickButton(app, 'Login');
  await app.waitFor(() => document.body.innerText.includes('Affichage 1 à 2 sur 2 fixture(s)'));
  assert.match(await app.text(), /Connected/);
  await app.screenshot('gdtf-browser-list');
});
