import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { App, appTest, eventually, makeHome, programOf, secretTool, startSecretService, windowsOf, xcommand } from './harness.mjs';
import { clickButton, fill } from './page-controls.mjs';
import { inputArrived, noteInputs } from './received-input.mjs';

const dialogTitle = () => document.querySelector('dialog[open] h3')?.innerText ?? '';

// True when the shell answers a plug-in operation (the native plug-ins may be missing).
const SKELETON = ['fixture library/gdtf-files', 'fixture library/custom fixtures', '3d files', 'settings', 'shows/MVR', 'shows/json'];

async function useDataFolder(app, folder) {
  await app.execute((value) => localStorage.setItem('kalverin_settings', JSON.stringify({ dataDirectory: value })), folder);
  await app.reload();
}

// A data folder set up through the dialog, with the home page shown after the reload.
async function setUpDataFolder(app) {
  const folder = mkdtempSync(join(app.home, 'plans-'));
  await useDataFolder(app, folder);
  await app.waitFor(() => document.querySelector('dialog[open] h3')?.innerText === 'Data Directory Configuration');
  await confirmAndWaitForReload(app, 'Validate and create structure');
  return folder;
}

// Confirms the set-up and waits for the new document that the set-up loads.
async function confirmAndWaitForReload(app, label) {
  await app.execute(() => (window.__beforeSetUp = true));
  await app.waitFor(clickButton, { args: [label] });
  await app.waitFor(() => document.body.innerText.includes('✓ Structure created successfully!'));
  await app.waitFor(() => !window.__beforeSetUp && document.body.innerText.includes('My Shows') && !document.querySelector('dialog[open]'));
}

const readIndex = (folder) => JSON.parse(readFileSync(join(folder, 'KALVERIN_data', 'shows', 'shows-index.json'), 'utf8'));

appTest('a fresh home opens the set-up dialog, which Escape does not close', async (app) => {
  await app.waitFor(() => document.querySelector('dialog[open] h3')?.innerText === 'Initial Setup');
  const text = await app.text();
  assert.match(text, /First time use/);
  assert.match(text, /My Shows/);
  assert.equal(await app.execute(clickButton, 'Confirm and create structure'), false, 'disabled without a folder');
  await noteInputs(app);
  await xcommand('xdotool', ['key', 'Escape']);
  await inputArrived(app, 'keyup Escape');
  assert.equal(await app.execute(dialogTitle), 'Initial Setup');
});

test('a folder picked in the folder chooser becomes the data folder', async () => {
  const home = makeHome();
  const folder = join(home, 'Lighting Plans');
  mkdirSync(folder);
  const answers = join(home, 'dialog-answers.json');
  writeFileSync(answers, JSON.stringify({ folder }));
  const app = await App.start({ home, env: { KALVERIN_TEST_DIALOG_ANSWERS: answers } });
  try {
    await app.waitFor(() => document.querySelector('dialog[open] h3')?.innerText === 'Initial Setup');
    await app.waitFor(clickButton, { args: ['Select a directory'] });
    await app.waitFor((path) => document.body.innerText.includes(path), { args: [folder] });
    await confirmAndWaitForReload(app, 'Confirm and create structure');
    for (const sub of SKELETON) assert.ok(statSync(join(folder, 'KALVERIN_data', sub)).isDirectory(), sub);
    assert.equal(JSON.parse(await app.execute(() => localStorage.getItem('kalverin_settings'))).dataDirectory, folder);
  } catch (error) {
    await app.screenshot('folder chooser').catch(() => {});
    throw error;
  } finally {
    await app.quit();
  }
});

// Waits until the window's picture stays the same for three looks: GTK ends the program on the
// X error that a window destroyed while it draws into it gives.
async function drawn(window) {
  const looks = [];
  await eventually(async () => {
    looks.push(await xcommand('import', ['-window', window, '-format', '%#', 'info:']));
    return looks.length >= 3 && looks.slice(-3).every((look) => look === looks.at(-1));
  }, 'the window to be drawn');
}

// A chooser that goes away without a response (its window destroyed from outside) chose no folder.
appTest('a folder chooser closed without a response answers null', async (app) => {
  const program = programOf(app);
  const before = await windowsOf(program);
  await app.execute(() => {
    window.folderPick = window.__kalverinBridge
      .call('invoke', 'select_directory', '{}', null)
      .then(({ text }) => ({ value: JSON.parse(text) }), (error) => ({ error: String(error?.message ?? error) }));
  });
  const chooser = await eventually(
    async () => (await windowsOf(program)).find((window) => !before.includes(window)),
    'the folder chooser'
  );
  await drawn(chooser);
  await xcommand('xdotool', ['windowclose', chooser]);
  assert.deepEqual(await app.executeAsync(() => window.folderPick), { value: null });
});

// Page function: starts a call of the shell and keeps its answer in window.dialogAnswer.
function startShellCall(kind, name, args) {
  window.dialogAnswer = window.__kalverinBridge
    .call(kind, name, JSON.stringify(args), null)
    .then(({ text }) => ({ value: JSON.parse(text) }), (error) => ({ error: String(error?.message ?? error) }));
}

// The dialogs that take their title from the program's name, and the call that opens each.
const NATIVE_DIALOGS = [
  { what: 'the open dialog', kind: 'plugin', name: 'dialog.open', args: {} },
  { what: 'the save dialog', kind: 'plugin', name: 'dialog.save', args: {} },
  { what: 'the folder chooser', kind: 'invoke', name: 'select_directory', args: {} },
  { what: 'the message box', kind: 'plugin', name: 'dialog.message', args: { message: 'Hello' } }
];

appTest('the native dialogs are titled with the program\'s name, not its identifier; Escape answers each with nothing', async (app) => {
  const program = programOf(app);
  for (const { what, kind, name, args } of NATIVE_DIALOGS) {
    const before = await windowsOf(program);
    await app.execute(startShellCall, kind, name, args);
    const dialog = await eventually(async () => (await windowsOf(program)).find((window) => !before.includes(window)), what);
    await drawn(dialog);
    assert.equal((await xcommand('xdotool', ['getwindowname', dialog])).trim(), 'Kalverin', what);
    await xcommand('xdotool', ['windowfocus', '--sync', dialog]);
    await xcommand('xdotool', ['key', 'Escape']);
    assert.deepEqual(await app.executeAsync(() => window.dialogAnswer), { value: null }, what);
  }
});

appTest('confirming a stored folder creates the structure, stores it and reloads onto the home page', async (app) => {
  const folder = await setUpDataFolder(app);
  for (const sub of SKELETON) assert.ok(statSync(join(folder, 'KALVERIN_data', sub)).isDirectory(), sub);
  assert.equal(readFileSync(join(folder, 'KALVERIN_data', 'fixture library', 'gdtf-share-list.json'), 'utf8'), '[]');
  assert.deepEqual(JSON.parse(await app.execute(() => localStorage.getItem('kalverin_settings'))), { dataDirectory: folder });
  const text = await app.text();
  assert.match(text, /Kalverin/);
  assert.match(text, /No shows yet — hit \+ to create one/);
  assert.equal(await app.execute(() => document.querySelector('header nav a[href="/"]')?.className.includes('violet')), true);
});

appTest('an unreadable settings record is replaced when the set-up stores the folder', async (app) => {
  const folder = mkdtempSync(join(app.home, 'plans-'));
  await useDataFolder(app, folder);
  await app.waitFor(() => document.querySelector('dialog[open] h3')?.innerText === 'Data Directory Configuration');
  await app.execute(() => localStorage.setItem('kalverin_settings', '{broken'));
  await confirmAndWaitForReload(app, 'Validate and create structure');
  assert.deepEqual(JSON.parse(await app.execute(() => localStorage.getItem('kalverin_settings'))), { dataDirectory: folder });
});

appTest('the about page shows its sections and highlights only its link', async (app) => {
  await app.navigate('/about');
  await app.waitFor(() => document.body.innerText.includes('Version 0.1.0 - In active development'));
  const text = await app.text();
  for (const heading of ['What it does', 'Standards & Philosophy', 'MVR (My Virtual Rig)']) assert.ok(text.includes(heading), heading);
  const highlighted = await app.execute(() =>
    [...document.querySelectorAll('header nav a')].filter((link) => link.className.includes('violet')).map((link) => link.innerText)
  );
  assert.deepEqual(highlighted, ['About']);
});

appTest('shows are created, found, renamed and deleted, and the index on disk follows', async (app, t) => {
  const folder = await setUpDataFolder(app);

  await app.navigate('/shows');
  await app.waitFor(() => document.body.innerText.includes('No shows yet.'));
  await app.waitFor(clickButton, { args: ['New Show'] });
  await app.waitFor(fill, { args: ['#show-name', '  Main Stage  '] });
  await app.execute(fill, '#show-description', 'Summer festival');
  await app.waitFor(clickButton, { args: ['Create Show'] });
  await app.waitFor(() => document.body.innerText.includes('Total: 1 show'));
  let index = readIndex(folder);
  assert.deepEqual(index.shows.map((show) => [show.name, show.description, show.provider]), [['Main Stage', 'Summer festival', 'KALVERIN']]);
  assert.ok(index.lastUpdate > 0);

  await app.navigate('/');
  await app.waitFor(() => document.querySelector('input[type="search"]'));
  await app.execute(fill, 'input[type="search"]', 'festival');
  await app.waitFor(() => document.querySelector('table')?.innerText.includes('Main Stage'));
  await app.execute(fill, 'input[type="search"]', 'arena');
  await app.waitFor(() => document.body.innerText.includes('No shows match "arena"'));

  await app.navigate('/shows');
  await app.waitFor(clickButton, { args: ['Edit info'] });
  await app.waitFor(fill, { args: ['input[placeholder="Show name"]', 'Arena Tour'] });
  await app.waitFor(clickButton, { args: ['Save'] });
  await app.waitFor(() => document.querySelector('table a')?.innerText === 'Arena Tour');
  const renamed = readIndex(folder);
  assert.equal(renamed.shows[0].name, 'Arena Tour');
  assert.equal(renamed.shows[0].id, index.shows[0].id);
  assert.ok(renamed.lastUpdate >= index.lastUpdate);
  index = renamed;

  // The question is a window of its own: Return answers it once it has the focus.
  const program = programOf(app);
  const before = await windowsOf(program);
  await app.waitFor(clickButton, { args: ['Delete'] });
  const question = await eventually(async () => (await windowsOf(program)).find((window) => !before.includes(window)), 'the question');
  await xcommand('xdotool', ['windowfocus', '--sync', question]);
  await xcommand('xdotool', ['key', 'Return']);
  await app.waitFor(() => document.body.innerText.includes('No shows yet.'));
  assert.deepEqual(readIndex(folder).shows, []);
});

// Records sharing an id, as when an index entry was copied by hand or by another program.
appTest('shows that share an id are all listed, and the one clicked opens', async (app) => {
  const folder = await setUpDataFolder(app);
  const record = (name) => ({ id: 'same-id', name, description: '', created: '2025-01-05T14:07:00.000Z', jsonUrl: '', provider: 'KALVERIN', providerVersion: '0.1.0' });
  const indexPath = join(folder, 'KALVERIN_data', 'shows', 'shows-index.json');
  writeFileSync(indexPath, JSON.stringify({ shows: [record('First Copy'), record('Second Copy')], lastUpdate: 1 }));

  for (const route of ['/', '/shows']) {
    await app.navigate(route);
    await app.waitFor(() => document.querySelector('table')?.innerText.includes('Second Copy'));
    assert.match(await app.text(), /Total: 2 shows/);
  }
  await app.execute(() => [...document.querySelectorAll('table a')].find((link) => link.innerText === 'Second Copy').click());
  await app.waitFor(() => document.querySelector('canvas[aria-label="3D scene — Second Copy"]'), { timeout: 30000 });
});

appTest('an index of the wrong shape is said and never written over', async (app) => {
  const folder = await setUpDataFolder(app);
  const indexPath = join(folder, 'KALVERIN_data', 'shows', 'shows-index.json');
  const wrong = JSON.stringify({ shows: { 'a-show': { id: 'a-show', name: 'Kept' } }, lastUpdate: 1 });
  writeFileSync(indexPath, wrong);

  await app.navigate('/shows');
  await app.waitFor(() => document.body.innerText.includes('Could not read shows list: Not a show index: "shows" is not a list'));
  await app.waitFor(clickButton, { args: ['New Show'] });
  await app.waitFor(fill, { args: ['#show-name', 'New One'] });
  await app.waitFor(clickButton, { args: ['Create Show'] });
  await app.waitFor(() => document.body.innerText.includes('Error creating show: Not a show index'));
  assert.equal(readFileSync(indexPath, 'utf8'), wrong);
});

test('the settings panel keeps the password in the secret store, not in local storage', async () => {
  const home = makeHome();
  const service = await startSecretService(home);
  const app = await App.start({ home, env: { DBUS_SESSION_BUS_ADDRESS: service.address } });
  try {
    await setUpDataFolder(app);
    await app.waitFor(clickButton, { args: ['Open settings'] });
    await app.waitFor(() => document.querySelector('#gdtf-password'));
    await app.execute(fill, '#gdtf-email', 'me@example.org');
    await app.execute(fill, '#gdtf-password', 'e2e-secret-pw');
    await app.waitFor(clickButton, { args: ['save config'] });
    await app.waitFor(() => document.body.innerText.includes('Configuration saved'));
    const record = await app.execute(() => localStorage.getItem('kalverin_settings'));
    assert.equal(JSON.parse(record).gdtfName, 'me@example.org');
    assert.ok(!record.includes('e2e-secret-pw'));
    const stored = await secretTool(service.address, ['lookup', 'xdg:schema', 'com.tavel.kalve', 'key', 'gdtf-share-password']);
    assert.equal(stored, 'e2e-secret-pw');
  } catch (error) {
    await app.screenshot('settings password').catch(() => {});
    throw error;
  } finally {
    await app.quit();
    service.stop();
  }
});
