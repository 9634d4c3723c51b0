// The online library as a user meets it, against the fake service on 127.0.0.1: log in with
// the saved credentials, browse, download into the library, place a downloaded type, and the
// failures (an ended session, downloads that are no fixture-type file or break off, a
// service that stops answering).
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { answerSaveDialog, openDrawer, openEditorOfNewShow, prepareDataFolder, saveKeys, waitForCanvas } from './editor-steps.mjs';
import { ACCOUNT, BAD_DESCRIPTION_RID, BROKEN_RID, HTML_PAGE_RID, REAL_TYPES, onlineAppOptions, startFakeGdtfShare } from './fake-gdtf-share.mjs';
import { makeHome, sleep, startSecretService, withApp } from './harness.mjs';
import { clickButton, fill } from './page-controls.mjs';

const REVISION_KEYS = ['rid', 'fixture', 'manufacturer', 'revision', 'creationDate', 'lastModified', 'uploader', 'rating', 'version', 'creator', 'uuid', 'filesize', 'modes'];
const SEARCH_SETTLES = 600;

const shows = (text) => document.body.innerText.includes(text);
const listsChoice = (selector, value) => [...(document.querySelector(selector)?.options ?? [])].some((option) => option.value === value);
const buttonEnabled = (label) => {
  const button = [...document.querySelectorAll('button')].find((element) => element.innerText.trim() === label);
  return button ? !button.disabled : null;
};

const SEARCH = 'input[placeholder="Search fixture, manufacturer, UUID..."]';
const SESSION_ENDED = 'Your GDTF Share session has ended — please log in again.';
const NO_ANSWER = 'GDTF Share did not answer — check the connection and try again.';
// The download panel's count, or null when the panel is not shown.
const panelCount = () => {
  const panel = [...document.querySelectorAll('div')].find((element) => element.firstElementChild?.innerText?.startsWith('Downloading...'));
  return panel ? panel.innerText.replace('Downloading...', '').trim() : null;
};
const click = (app, label) => app.waitFor(clickButton, { args: [label] });
const waitForText = (app, text, timeout = 15000) => app.waitFor(shows, { args: [text], timeout });
async function search(app, text) {
  await app.execute(fill, SEARCH, text);
  await sleep(SEARCH_SETTLES);
}

// The program against a fresh fake service, with a data folder at `home/lighting`.
function onlineTest(name, fn, { secrets = false } = {}) {
  test(name, async () => {
    const home = makeHome();
    const service = await startFakeGdtfShare();
    const secretService = secrets ? await startSecretService(home) : null;
    const env = secretService ? { DBUS_SESSION_BUS_ADDRESS: secretService.address } : {};
    try {
      await withApp(name, onlineAppOptions(service, { home, env }), async (app) => {
        const data = join(home, 'lighting');
        await prepareDataFolder(app, data);
        await fn(app, service, join(data, 'KALVERIN_data'));
      });
    } finally {
      secretService?.stop();
      await service.stop();
    }
  });
}

const gdtfFiles = (kalverinData) => join(kalverinData, 'fixture library', 'gdtf-files');
const readLibrary = (kalverinData) => JSON.parse(readFileSync(join(kalverinData, 'fixture library', 'user-library-index.json'), 'utf8'));

onlineTest(
  'saved credentials log in; the list pages and filters; two downloads join the library, one is placed and saved',
  async (app, service, kalverinData) => {
    // The settings panel keeps the user name in the settings and the password in the secret store.
    await click(app, 'Open settings');
    await app.waitFor(() => document.querySelector('#gdtf-password'));
    await app.execute(fill, '#gdtf-email', ACCOUNT.user);
    await app.execute(fill, '#gdtf-password', ACCOUNT.password);
    await click(app, 'save config');
    await waitForText(app, 'Configuration saved');

    await app.navigate('/gdtf-browser');
    await waitForText(app, 'Affichage 1 à 50 sur 11811 fixture(s)', 60000);
    assert.deepEqual(JSON.parse(service.requests[0].body), { password: ACCOUNT.password, user: ACCOUNT.user });
    assert.ok(await app.execute(shows, 'Connected'));
    assert.ok(await app.execute(shows, 'Page 1 of 237'));
    await app.screenshot('gdtf-share-list');

    await click(app, 'Next');
    await waitForText(app, 'Affichage 51 à 100 sur 11811 fixture(s)');
    assert.ok(await app.execute(shows, 'Page 2 of 237'));
    await click(app, 'Last');
    await waitForText(app, 'Affichage 11801 à 11811 sur 11811 fixture(s)');
    assert.deepEqual([await app.execute(buttonEnabled, 'Next'), await app.execute(buttonEnabled, 'Last')], [false, false]);
    // The rating is drawn with icons, not with glyphs the fonts may lack.
    assert.ok(await app.execute(() => document.querySelectorAll('tbody svg[role="img"] [data-star]').length === 5 * 11));

    // The filter lists its manufacturers a few at a time: chosen once it lists this one.
    await app.waitFor(listsChoice, { args: ['select[aria-label="Manufacturer"]', 'Robe Lighting'] });
    await app.execute(fill, 'select[aria-label="Manufacturer"]', 'Robe Lighting');
    await waitForText(app, 'Affichage 1 à 2 sur 2 fixture(s)');
    assert.ok(await app.execute(shows, 'Page 1 of 1'));
    await app.execute(fill, 'select[aria-label="Manufacturer"]', 'all');
    await search(app, 'tetra2');
    await waitForText(app, 'Affichage 1 à 1 sur 1 fixture(s)');
    await click(app, 'Select Robin Tetra2');
    await search(app, 'Channel Layout Test');
    await waitForText(app, 'Affichage 1 à 1 sur 1 fixture(s)');
    await click(app, 'Select Channel Layout Test v1-2');
    await waitForText(app, '2 fixture(s) selected');
    await click(app, 'Download selection');
    await app.waitFor(() => document.querySelector('dialog[open]')?.innerText.includes('Bulk download'));
    await click(app, 'Download all');
    await waitForText(app, 'Download complete: 2 fixtures added to library', 30000);

    const folder = gdtfFiles(kalverinData);
    const { tetra, layout } = REAL_TYPES;
    const names = ['Robe_Lighting_Robin_Tetra2_04062021_40002.gdtf', 'Test_Channel_Layout_Test_v1-2_replicated_v1-1_channel_layout_test_40003.gdtf'];
    assert.deepEqual(readdirSync(folder).sort(), names);
    assert.ok(readFileSync(join(folder, names[0])).equals(service.fileOf(tetra.rid)));
    assert.ok(readFileSync(join(folder, names[1])).equals(service.fileOf(layout.rid)));
    const entries = readLibrary(kalverinData).fixtures;
    assert.deepEqual(entries.map((entry) => entry.rid), [tetra.rid, layout.rid]);
    for (const [at, entry] of entries.entries()) {
      // The entry keeps the record's order, then the file and the time of the download.
      assert.deepEqual(Object.keys(entry), [...REVISION_KEYS, 'filePath', 'downloadedAt']);
      const listed = service.list.find((revision) => revision.rid === entry.rid);
      assert.deepEqual(Object.fromEntries(REVISION_KEYS.map((key) => [key, entry[key]])), Object.fromEntries(REVISION_KEYS.map((key) => [key, listed[key]])));
      assert.equal(entry.filePath, join(folder, names[at]));
    }

    // The editor's fixture library lists both; a mode dragged from it lands in the 3D view.
    await openEditorOfNewShow(app, 'Online Show');
    await waitForCanvas(app, 'Online Show');
    await openDrawer(app, 'library');
    await waitForText(app, 'Robe Lighting (1)');
    assert.ok(await app.execute(shows, 'Test (1)'));
    await app.screenshot('gdtf-share-library-browser');
    await app.execute(fill, '#library-search-input', 'channel layout');
    await app.waitFor(() => {
      const summary = [...document.querySelectorAll('summary')].find((element) => element.innerText.includes('Channel Layout Test v1-2 (1m)'));
      if (summary && !summary.parentElement.open) summary.click();
      return document.body.innerText.includes('8ch');
    });
    await app.execute(() => {
      const mode = [...document.querySelectorAll('button[draggable="true"]')].find((button) => button.innerText.startsWith('Mode 1'));
      const data = new DataTransfer();
      mode.dispatchEvent(new DragEvent('dragstart', { bubbles: true, dataTransfer: data }));
      const canvas = document.querySelector('canvas');
      const rect = canvas.getBoundingClientRect();
      const at = { clientX: rect.left + rect.width * 0.3, clientY: rect.top + rect.height * 0.75, bubbles: true, cancelable: true, dataTransfer: data };
      canvas.dispatchEvent(new DragEvent('dragover', at));
      canvas.dispatchEvent(new DragEvent('drop', at));
    });
    await waitForText(app, 'placed (ground)', 60000);
    // Lets the view draw the new fixture before the picture is taken.
    await sleep(1500);
    await app.screenshot('gdtf-share-placed');
    const documentPath = join(kalverinData, 'shows', 'json', 'online.json');
    await answerSaveDialog(app, documentPath);
    await saveKeys(app);
    await waitForText(app, 'Show saved');
    const saved = JSON.parse(readFileSync(documentPath, 'utf8'));
    const placed = saved.objects.filter((object) => object.type === 'MVRFixture');
    assert.deepEqual(
      placed.map(({ gdtfSpec, gdtfMode }) => ({ gdtfSpec, gdtfMode })),
      [{ gdtfSpec: 'Test@Channel Layout Test v1-2.gdtf', gdtfMode: 'Mode 1' }]
    );
    assert.deepEqual(
      saved.gdtfFixtures.map((record) => record.filePath),
      [join(folder, names[1])]
    );
  },
  { secrets: true }
);

onlineTest('failed lists and downloads say so and leave nothing behind; an ended session asks for a login', async (app, service, kalverinData) => {
  // A first list that fails leaves no page to be on.
  service.failLists(1);
  await app.navigate('/gdtf-browser');
  await app.waitFor(() => document.querySelector('input[placeholder="gdtf-share_username"]'));
  await app.execute(fill, 'input[placeholder="gdtf-share_username"]', ACCOUNT.user);
  await app.execute(fill, 'input[type="password"]', ACCOUNT.password);
  await click(app, 'Login');
  await waitForText(app, 'Erreur de récupération');
  assert.ok(await app.execute(shows, 'Page 0 of 0'));
  assert.deepEqual([await app.execute(buttonEnabled, 'Next'), await app.execute(buttonEnabled, 'Last')], [false, false]);
  await click(app, 'Refresh');
  await waitForText(app, 'Affichage 1 à 50 sur 11811 fixture(s)', 60000);

  // One good file and two bad ones: the bad ones stay selected, and nothing of them is written.
  await search(app, 'Blade');
  await click(app, 'Select Robin MMX Blade');
  await search(app, 'fixture');
  await waitForText(app, 'Login Page Fixture');
  await click(app, 'Select Login Page Fixture');
  await click(app, 'Select Broken Transfer Fixture');
  await click(app, 'Download selection');
  await click(app, 'Download all');
  await waitForText(app, 'Download complete: 1 succeeded, 2 failed', 30000);
  await waitForText(app, '2 fixture(s) selected');
  const chips = await app.execute(() => [...document.querySelectorAll('button[title="Retirer"]')].map((button) => button.parentElement.innerText.replace('×', '').trim()));
  assert.deepEqual(chips.sort(), ['Test - Broken Transfer Fixture', 'Test - Login Page Fixture']);
  const blade = 'Robe_Lighting_Robin_MMX_Blade_Beam_revision_40001.gdtf';
  assert.deepEqual(readdirSync(gdtfFiles(kalverinData)), [blade]);
  assert.deepEqual(readLibrary(kalverinData).fixtures.map((entry) => entry.rid), [REAL_TYPES.blade.rid]);

  // Each on its own says why it failed, and shows its own progress, not the bulk's.
  service.hold('download');
  await click(app, 'Download Login Page Fixture');
  await click(app, 'Download');
  assert.equal(await app.waitFor(panelCount), '1 / 1');
  service.release('download');
  await waitForText(app, 'Download failed: The service sent no GDTF file: not a ZIP archive');
  assert.equal(await app.execute(panelCount), null);
  await click(app, 'Download Broken Transfer Fixture');
  await click(app, 'Download');
  await waitForText(app, 'Download failed: Erreur de téléchargement');
  // An archive whose description.xml describes no fixture type is no fixture-type file.
  await search(app, 'Bad Description');
  await click(app, 'Download Bad Description Beam');
  await click(app, 'Download');
  await waitForText(app, 'Download failed: The service sent no GDTF file: description.xml describes no fixture type');
  assert.deepEqual(readdirSync(gdtfFiles(kalverinData)), [blade]);
  assert.equal(readLibrary(kalverinData).fixtures.length, 1);
  assert.deepEqual(
    service.requests.filter((request) => request.path.endsWith('downloadFile.php')).map((request) => request.query),
    [REAL_TYPES.blade.rid, HTML_PAGE_RID, BROKEN_RID, HTML_PAGE_RID, BROKEN_RID, BAD_DESCRIPTION_RID].map((rid) => `?rid=${rid}`)
  );

  // The service ends the session: the page shows the login form, saying so, ready to log in
  // again; the library is not said to be unavailable.
  await search(app, 'fixture');
  service.expireSessions();
  await click(app, 'Refresh');
  await waitForText(app, 'GDTF Share Login');
  assert.ok(await app.execute(shows, SESSION_ENDED));
  assert.ok(!(await app.execute(shows, 'Library unavailable')));
  await app.screenshot('gdtf-share-session-ended');
  await click(app, 'Login');
  // Back on the list, the search in force is still the one the field shows.
  await waitForText(app, 'Affichage 1 à 2 sur 2 fixture(s)', 60000);
  assert.equal(await app.execute((selector) => document.querySelector(selector).value, SEARCH), 'fixture');
});

onlineTest('a service that stops answering fails within 20 s, says so and frees the buttons', async (app, service, kalverinData) => {
  await app.navigate('/gdtf-browser');
  await app.waitFor(() => document.querySelector('input[placeholder="gdtf-share_username"]'));
  await app.execute(fill, 'input[placeholder="gdtf-share_username"]', ACCOUNT.user);
  await app.execute(fill, 'input[type="password"]', ACCOUNT.password);
  await click(app, 'Login');
  await waitForText(app, 'Affichage 1 à 50 sur 11811 fixture(s)', 60000);
  await search(app, 'Blade');
  await waitForText(app, 'Affichage 1 à 1 sur 1 fixture(s)');

  // Timed from the click until the page has answered, so a fault shows as a wait over 20 s.
  const timed = async (act, done, args) => {
    const start = Date.now();
    await act();
    await app.waitFor(done, { timeout: 30000, args });
    return Date.now() - start;
  };
  service.hold('download');
  await click(app, 'Download Robin MMX Blade');
  const download = await timed(
    () => click(app, 'Download'),
    (text) => document.body.innerText.includes(text) && !document.querySelector('button[aria-label="Download Robin MMX Blade"]').disabled,
    [`Download failed: ${NO_ANSWER}`]
  );
  assert.ok(download < 20000, `the download failed after ${download} ms`);
  assert.deepEqual(readdirSync(gdtfFiles(kalverinData)), []);

  service.hold('list');
  const list = await timed(
    () => click(app, 'Refresh'),
    (text) => document.body.innerText.includes(text) && [...document.querySelectorAll('button')].some((button) => button.innerText.trim() === 'Refresh' && !button.disabled),
    [NO_ANSWER]
  );
  assert.ok(list < 20000, `the list failed after ${list} ms`);
  assert.ok(await app.execute(shows, 'Library unavailable — check connection'));

  // Once the service answers again, so does the page.
  service.release('list');
  service.release('download');
  await click(app, 'Refresh');
  await waitForText(app, 'Affichage 1 à 1 sur 1 fixture(s)', 60000);
  await click(app, 'Download Robin MMX Blade');
  await click(app, 'Download');
  await waitForText(app, 'GDTF downloaded: Robin MMX Blade', 30000);
});
