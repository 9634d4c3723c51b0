// Saving where others write too, as users meet it: two windows of two users on one data
// folder, and a show file changed on disk while it is open. Nothing is written over in silence.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { answerSaveDialog, openDrawer, openEditorOfNewShow, prepareDataFolder, saveKeys, waitForCanvas } from './editor-steps.mjs';
import { App, appTest, artifactsDir, eventually, makeHome, xcommand } from './harness.mjs';
import { toastSinceInput } from './received-input.mjs';

const QUESTION = "The show's file changed on disk";

// Two programs of two users, each with a profile of its own (two web engines on one profile
// lose each other's local storage), on one data folder that lies in both homes.
async function twoWindows() {
  const home = makeHome();
  const otherHome = join(home, 'other-user');
  mkdirSync(join(otherHome, '.local', 'share'), { recursive: true });
  const data = join(otherHome, 'lighting');
  const windows = [await App.start({ home }), await App.start({ home: otherHome })];
  for (const app of windows) await prepareDataFolder(app, data);
  return { windows, data };
}

// A new show, saved once to its own file; answers its id and the file's path.
async function savedShow(app, data, name) {
  const path = join(data, 'KALVERIN_data', 'shows', 'json', 'shared_rig.json');
  const id = await openEditorOfNewShow(app, name);
  await waitForCanvas(app, name);
  await answerSaveDialog(app, path);
  await saveKeys(app);
  await toastSinceInput(app, 'Show saved');
  return { id, path };
}

async function chooseColourSource(app, value) {
  await openDrawer(app, 'properties');
  await app.waitFor((v) => document.querySelector(`input[name="colorSource"][value="${v}"]`), { args: [value] });
  await app.execute((v) => document.querySelector(`input[name="colorSource"][value="${v}"]`).click(), value);
  await app.waitFor(() => document.querySelector('[data-testid="unsaved-indicator"]'));
}

const savedColourSource = (path) => JSON.parse(readFileSync(path, 'utf8')).settings.colorSource;

// Waits for a save to reach the file and say so. The file is watched, not the toast alone: the
// "Show saved" of the save before may still be on screen.
async function savedWith(app, path, colourSource) {
  await eventually(() => savedColourSource(path) === colourSource, `the show file saved with the colour source ${colourSource}`);
  await toastSinceInput(app, 'Show saved');
}

const clickInDialog = (app, label) =>
  app.waitFor(
    (text) => {
      const button = [...document.querySelectorAll('dialog[open] button')].find((b) => b.innerText.trim() === text);
      button?.click();
      return Boolean(button);
    },
    { args: [label] }
  );

test('two windows saving one show: the second is asked, and nothing is written until it answers', async () => {
  const { windows, data } = await twoWindows();
  const [first, second] = windows;
  try {
    const { id, path } = await savedShow(first, data, 'Shared Rig');
    await second.navigate(`/shows/${encodeURIComponent(id)}`);
    await waitForCanvas(second, 'Shared Rig');

    await chooseColourSource(first, 'class');
    await saveKeys(first);
    await savedWith(first, path, 'class');

    await chooseColourSource(second, 'fixtureType');
    await saveKeys(second);
    await second.waitFor((title) => document.body.innerText.includes(title), { args: [QUESTION] });
    assert.match(await second.text(), /shared_rig\.json was changed by another window or program/);
    assert.equal(savedColourSource(path), 'class', 'the first window’s save is still on disk');
    assert.ok(!(await second.text()).includes('Show saved'));

    // The page is marked, so the wait below cannot end on the page the reload replaces.
    await second.execute(() => (window.kalverinBeforeReload = true));
    await clickInDialog(second, 'Reload from disk');
    await second.waitFor(() => !window.kalverinBeforeReload && document.readyState === 'complete');
    await waitForCanvas(second, 'Shared Rig');
    await openDrawer(second, 'properties');
    await second.waitFor(() => document.querySelector('input[name="colorSource"][value="class"]')?.checked);

    await chooseColourSource(second, 'fixtureType');
    await saveKeys(second);
    await savedWith(second, path, 'fixtureType');
  } finally {
    for (const app of windows) await app.quit();
  }
});

test('a show file changed on disk while open is written over only when the user says so; the index keeps its other fields', async () => {
  const home = makeHome();
  const data = join(home, 'lighting');
  const indexPath = join(data, 'KALVERIN_data', 'shows', 'shows-index.json');
  const app = await App.start({ home });
  try {
    await prepareDataFolder(app, data);
    const { id, path } = await savedShow(app, data, 'Shared Rig');
    // Another program writes the file in place and renames the show in the index.
    const outside = { ...JSON.parse(readFileSync(path, 'utf8')), name: 'Changed outside' };
    writeFileSync(path, JSON.stringify(outside));
    const index = JSON.parse(readFileSync(indexPath, 'utf8'));
    index.shows.find((show) => show.id === id).name = 'Renamed outside';
    writeFileSync(indexPath, JSON.stringify(index));

    await chooseColourSource(app, 'class');
    await saveKeys(app);
    await app.waitFor((title) => document.body.innerText.includes(title), { args: [QUESTION] });
    // The driver's own capture misses the modal dialog's layer; the display's shows it.
    mkdirSync(artifactsDir, { recursive: true });
    await xcommand('import', ['-window', 'root', join(artifactsDir, 'saving-file-changed-question.png')]).catch(() => {});
    await clickInDialog(app, 'Cancel');
    await app.waitFor((title) => !document.body.innerText.includes(title), { args: [QUESTION] });
    assert.equal(readFileSync(path, 'utf8'), JSON.stringify(outside), 'nothing was written');

    await saveKeys(app);
    await clickInDialog(app, 'Overwrite the file');
    await savedWith(app, path, 'class');
    const record = JSON.parse(readFileSync(indexPath, 'utf8')).shows.find((show) => show.id === id);
    assert.deepEqual([record.name, record.jsonUrl], ['Renamed outside', path]);
  } finally {
    await app.quit();
  }
});

appTest('a show file changed outside to the same size, its time put back as a sync tool does, is asked about', async (app) => {
  const data = join(app.home, 'lighting');
  await prepareDataFolder(app, data);
  const { path } = await savedShow(app, data, 'Shared Rig');
  const reference = join(app.home, 'reference');
  writeFileSync(reference, '');
  assert.equal(spawnSync('touch', ['-r', path, reference]).status, 0);
  const stamp = (file) => {
    const { dev, ino, size, mtimeNs } = statSync(file, { bigint: true });
    return { dev, ino, size, mtimeNs };
  };
  const before = stamp(path);
  const saved = readFileSync(path, 'utf8');
  const outside = saved.replace('"Shared Rig"', '"Shared Rag"');
  assert.notEqual(outside, saved);
  writeFileSync(path, outside);
  assert.equal(spawnSync('touch', ['-r', reference, path]).status, 0);
  assert.deepEqual(stamp(path), before, 'device, inode, size and time are as the editor last saw them');

  await chooseColourSource(app, 'class');
  await saveKeys(app);
  await app.waitFor((title) => document.body.innerText.includes(title), { args: [QUESTION] });
  await clickInDialog(app, 'Cancel');
  await app.waitFor((title) => !document.body.innerText.includes(title), { args: [QUESTION] });
  assert.equal(readFileSync(path, 'utf8'), outside, 'nothing was written');
});

// Fills the layer template prompt of the open Layers drawer with a name, ready to save.
async function promptLayerTemplate(name) {
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const drawer = document.querySelector('[role="tabpanel"][aria-hidden="false"]');
  [...drawer.querySelectorAll('button')].find((b) => b.innerText.trim() === 'Save as Template').click();
  await pause(300);
  const field = document.querySelector('dialog[open] input');
  field.value = name;
  field.dispatchEvent(new Event('input', { bubbles: true }));
  await pause(100);
  return true;
}

test('layer templates saved at once in two windows are all kept, and a window says "Saved" only for a kept one', async () => {
  const { windows, data } = await twoWindows();
  const library = join(data, 'KALVERIN_data', 'scene library', 'scene-library-index.json');
  try {
    for (const [i, app] of windows.entries()) {
      await openEditorOfNewShow(app, `Window ${i + 1}`);
      await waitForCanvas(app, `Window ${i + 1}`);
      await openDrawer(app, 'layers');
    }
    const said = [];
    for (let round = 1; round <= 4; round++) {
      const names = windows.map((_, i) => `Tpl${round}-${i + 1}`);
      await Promise.all(windows.map((app, i) => app.executeAsync(promptLayerTemplate, names[i])));
      await Promise.all(windows.map((app) => clickInDialog(app, 'Save')));
      for (const [i, app] of windows.entries()) {
        const saved = `Saved template '${names[i]}'`;
        await app.waitFor(
          (text) => document.body.innerText.includes(text) || document.body.innerText.includes('the library changed since it was read'),
          { args: [saved] }
        );
        if ((await app.text()).includes(saved)) said.push(names[i]);
      }
    }
    const kept = JSON.parse(readFileSync(library, 'utf8')).layerTemplates.map((template) => template.name);
    assert.deepEqual(said.filter((name) => !kept.includes(name)), [], 'every template a window said it saved is in the library');
    assert.equal(kept.length, 8);
  } finally {
    for (const app of windows) await app.quit();
  }
});
