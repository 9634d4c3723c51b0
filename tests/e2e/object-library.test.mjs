import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { openDrawer, prepareDataFolder, saveKeys } from './editor-steps.mjs';
import { App, makeHome } from './harness.mjs';
import { toastSinceInput } from './received-input.mjs';

const SHOW_ID = 'library-show';
const SHOW_NAME = 'Library Show';

// A show never saved: it opens with its one layer "Main Layer".
function writeIndex(root) {
  const record = { id: SHOW_ID, name: SHOW_NAME, description: '', created: '2026-01-01T00:00:00.000Z', provider: 'KALVERIN', providerVersion: '1.0' };
  writeFileSync(join(root, 'shows', 'shows-index.json'), JSON.stringify({ shows: [record], lastUpdate: 1 }, null, 2));
}

const clickButton = (app, text) =>
  app.execute((label) => {
    const button = [...document.querySelectorAll('button')].find((b) => b.innerText.trim() === label && !b.closest('[inert]'));
    if (!button) throw new Error(`no button "${label}"`);
    button.click();
  }, text);

// Shows one tab of the Library drawer.
const openTab = (app, title) =>
  app.execute((name) => [...document.querySelectorAll('[role="tab"], button')].find((b) => b.innerText.trim() === name).click(), title);

const waitForText = (app, text) => app.waitFor((wanted) => document.body.innerText.includes(wanted), { args: [text] });

// Types into a number field as a person would, so the form's binding sees it.
const setField = (app, id, value) =>
  app.execute(
    (fieldId, text) => {
      const field = document.getElementById(fieldId);
      field.value = text;
      field.dispatchEvent(new Event('input', { bubbles: true }));
    },
    id,
    value
  );

test('objects placed from the library and a ruler are saved with the show; a truss goes to the scene library', async () => {
  const home = makeHome();
  const data = join(home, 'lighting');
  const root = join(data, 'KALVERIN_data');
  const documentPath = join(root, 'shows', 'json', 'library_show.json');
  const answers = join(home, 'dialog-answers.json');
  writeFileSync(answers, JSON.stringify({ save: documentPath }));
  const app = await App.start({ home, env: { KALVERIN_TEST_DIALOG_ANSWERS: answers } });
  try {
    await prepareDataFolder(app, data);
    writeIndex(root);
    await app.navigate(`/shows/${SHOW_ID}`);
    await app.waitFor((label) => document.querySelector(`canvas[aria-label="${label}"]:not(.invisible)`), {
      args: [`3D scene — ${SHOW_NAME}`],
      timeout: 30000
    });

    await openDrawer(app, 'library');
    await openTab(app, 'Truss');
    await waitForText(app, 'Rigging & Structure');
    await clickButton(app, 'Truss…');
    await waitForText(app, 'New Truss');
    // Drawn, not only present: a form left transparent could still be clicked by the test.
    await app.waitFor(() => getComputedStyle(document.querySelector('dialog')).opacity === '1');
    await app.execute(() => {
      const shape = [...document.querySelectorAll('select')].find((select) => select.id.endsWith('-shape'));
      shape.value = 'triangulated';
      shape.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await app.execute(() => {
      const length = [...document.querySelectorAll('input')].find((input) => input.id.endsWith('-length'));
      length.value = '6';
      length.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await app.screenshot('library-truss-form');
    await clickButton(app, 'Place Truss');
    await app.waitFor(() => [...document.querySelectorAll('button')].some((b) => /^Export 'Truss_\d+' to local library$/.test(b.innerText.trim())));
    await app.execute(() => [...document.querySelectorAll('button')].find((b) => b.innerText.startsWith("Export 'Truss_")).click());
    await waitForText(app, 'to local library');
    await app.waitFor(() => [...document.querySelectorAll('button[title^="Place \'Truss_"]')].length === 1);
    await app.execute(() => document.querySelector('button[title^="Place \'Truss_"]').click());
    await clickButton(app, 'Support');
    await app.screenshot('library-truss-tab');

    await openTab(app, 'Scene Objects');
    await waitForText(app, 'Visual Elements');
    await clickButton(app, 'Box');
    await clickButton(app, '📏 Add Ruler…');
    await waitForText(app, 'Add Ruler');
    await setField(app, 'ruler-distance', '4');
    await app.screenshot('library-ruler-form');
    await clickButton(app, 'Create');
    await app.waitFor(() => !document.body.innerText.includes('Zero is on the'));
    await app.screenshot('library-scene-objects');

    await saveKeys(app);
    await toastSinceInput(app, 'Show saved');
    const show = JSON.parse(readFileSync(documentPath, 'utf8'));
    const byType = (type) => show.objects.filter((object) => object.type === type);
    const [layer, measurement] = byType('MVRLayer');
    assert.deepEqual([layer.name, measurement.name, measurement.userData.layerColor], ['Main Layer', 'measurement', '#FFD700']);
    const trusses = byType('MVRTruss');
    assert.equal(trusses.length, 2, 'the configured truss and the one placed from its template');
    for (const truss of trusses) {
      assert.equal(truss.parentId, layer.id);
      assert.deepEqual(truss.position, [0, 4, 0]);
      assert.deepEqual([truss.userData.kalverin.trussShape, truss.userData.kalverin.length], ['triangulated', 6]);
    }
    const [truss] = trusses;
    assert.equal(trusses[1].name, truss.name);
    assert.equal(byType('MVRSupport')[0].parentId, layer.id);
    const sceneObjects = byType('MVRSceneObject');
    const box = sceneObjects.find((object) => object.userData.geometry?.primitive === 'box');
    const ruler = sceneObjects.find((object) => object.userData.kalverin?.isRuler);
    assert.equal(box.parentId, layer.id);
    assert.equal(ruler.parentId, measurement.id);
    assert.deepEqual([ruler.userData.kalverin.length, ruler.userData.kalverin.endPoint], [4, [4, 0, 0]]);

    const library = JSON.parse(readFileSync(join(root, 'scene library', 'scene-library-index.json'), 'utf8'));
    assert.deepEqual(library.trusses.map((template) => template.name), [truss.name]);
    assert.equal(library.trusses[0].userData.kalverin.trussShape, 'triangulated');
  } finally {
    await app.quit();
  }
});
