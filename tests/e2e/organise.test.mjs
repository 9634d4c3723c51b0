import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { keys, openDrawer, openEditorOfNewShow, prepareDataFolder, press, saveKeys, waitForCanvas } from './editor-steps.mjs';
import { App, makeHome } from './harness.mjs';
import { toastSinceInput } from './received-input.mjs';

const SHOW_NAME = 'Organised';

const click = (app, label) => app.execute((name) => document.querySelector(`[aria-label="${name}"], [title="${name}"]`).click(), label);

const clickText = (app, text) =>
  app.execute((wanted) => [...document.querySelectorAll('button')].find((b) => b.innerText.trim() === wanted).click(), text);

function typeInto(app, placeholder, value) {
  return app.execute(
    (wanted, text) => {
      const field = document.querySelector(`input[placeholder="${wanted}"]`);
      field.value = text;
      field.dispatchEvent(new Event('input', { bubbles: true }));
    },
    placeholder,
    value
  );
}

const listed = (app) => app.execute(() => [...document.querySelectorAll('[data-testid="layers-list"] li')].map((row) => row.innerText.trim()));

test('layers, classes and positions made in their drawers are saved with the show, labels switched on by L', async () => {
  const home = makeHome();
  const data = join(home, 'lighting');
  const documentPath = join(data, 'KALVERIN_data', 'shows', 'json', 'organised.json');
  const answers = join(home, 'dialog-answers.json');
  writeFileSync(answers, JSON.stringify({ save: documentPath }));
  const app = await App.start({ home, env: { KALVERIN_TEST_DIALOG_ANSWERS: answers } });
  try {
    await prepareDataFolder(app, data);
    await openEditorOfNewShow(app, SHOW_NAME);
    await waitForCanvas(app, SHOW_NAME);

    await openDrawer(app, 'layers');
    await app.waitFor(() => document.querySelector('[data-testid="layers-list"]'));
    assert.deepEqual(await listed(app), ['Main Layer\nactive']);
    await clickText(app, '+ Layer');
    await typeInto(app, 'Layer name', 'Truss');
    await clickText(app, 'Create layer');
    await app.waitFor(() => document.querySelectorAll('[data-testid="layers-list"] li').length === 2);
    await app.execute(() => [...document.querySelectorAll('[data-testid="layers-list"] li')][1].querySelector('button[title="Set as active layer"]').click());
    await app.execute(() => [...document.querySelectorAll('[data-testid="layers-list"] li')][1].querySelector('[aria-label="Lock layer (prevent selection)"]').click());
    await app.waitFor(() => document.querySelector('[aria-label="Unlock layer (allow selection)"]'));
    assert.deepEqual(await listed(app), ['Main Layer', 'Truss\nactive']);
    await app.screenshot('organise-layers-drawer');

    await openDrawer(app, 'classes');
    await app.waitFor(() => document.body.innerText.includes('No classes yet.'));
    await clickText(app, '+ Class');
    await clickText(app, 'Create class');
    await app.waitFor(() => [...document.querySelectorAll('[aria-label="Delete class"]')].length === 1);

    await openDrawer(app, 'positions');
    await clickText(app, '+ Position');
    await typeInto(app, 'Position name (e.g. FOH Bar)', 'FOH');
    await clickText(app, 'Create position');
    await click(app, 'create and affect a position for each truss based on name');
    await app.waitFor(() => document.body.innerText.includes('No named trusses to process'));

    await openDrawer(app, 'groups');
    await app.waitFor(() => document.body.innerText.includes('No groups in this show.'));
    assert.equal(await app.execute(() => document.querySelector('button[title="Select objects in the scene first"]').disabled), true);

    await app.execute(() => document.querySelector('canvas').focus());
    await keys(app, ...press('l'));
    await saveKeys(app);
    await toastSinceInput(app, 'Show saved');

    const document = JSON.parse(readFileSync(documentPath, 'utf8'));
    const layers = document.objects.filter((object) => object.type === 'MVRLayer');
    assert.deepEqual(
      layers.map((layer) => [layer.name, layer.userData.locked === true]),
      [
        ['Main Layer', false],
        ['Truss', true]
      ]
    );
    assert.equal(document.settings.activeLayerId, layers[1].id);
    assert.deepEqual(document.objects.filter((object) => object.type === 'MVRClass').map((mvrClass) => mvrClass.name), ['Class 1']);
    assert.deepEqual(document.positions.map((position) => position.name), ['FOH']);
    assert.equal(document.labelConfig.enabled, true);
  } finally {
    await app.quit();
  }
});
