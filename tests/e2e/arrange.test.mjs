import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { CONTROL, chooseToolbarAction, keys, press, saveKeys } from './editor-steps.mjs';
import { at, openFixtureShow, pointer, waitForSelected } from './fixture-show.mjs';
import { App, makeHome } from './harness.mjs';

const clickButton = (text) => {
  const button = [...document.querySelectorAll('button')].find((candidate) => candidate.innerText.trim() === text && !candidate.disabled);
  button?.click();
  return Boolean(button);
};

async function saveAndRead(app, documentPath) {
  await app.waitFor(() => document.body.innerText.includes('Unsaved changes'));
  await saveKeys(app);
  await app.waitFor(() => !document.body.innerText.includes('Unsaved changes'));
  return JSON.parse(readFileSync(documentPath, 'utf8'));
}

const fixtureNames = (show) => show.objects.filter((object) => object.type === 'MVRFixture').map((object) => object.name);

test('a linear array from the toolbar is saved with the show; an undone mirror is not', async () => {
  const app = await App.start({ home: makeHome() });
  try {
    const documentPath = await openFixtureShow(app);
    const centre = await app.execute(() => {
      const rect = document.querySelector('canvas').getBoundingClientRect();
      return { x: Math.round(rect.left + rect.width / 2), y: Math.round(rect.top + rect.height / 2) };
    });
    await pointer(app, at(centre.x, centre.y + 40), { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 });
    await waitForSelected(app, 'Robe MMX Blade');

    await chooseToolbarAction(app, 'Array', 'Linear Array');
    await app.waitFor(() => document.body.innerText.includes('Total copies (incl. original)'));
    await app.screenshot('array-dialog');
    await app.waitFor(clickButton, { args: ['Apply'] });
    const arrayed = await saveAndRead(app, documentPath);
    assert.deepEqual(fixtureNames(arrayed), ['Robe MMX Blade', 'Robe MMX Blade_1', 'Robe MMX Blade_2']);
    const xs = arrayed.objects.filter((object) => object.type === 'MVRFixture').map((object) => Math.round(object.position[0] * 100) / 100);
    assert.deepEqual(xs, [xs[0], xs[0] + 1, xs[0] + 2]);

    // A count past the field's bound is refused with its reason before any copy is made.
    await chooseToolbarAction(app, 'Array', 'Linear Array');
    await app.waitFor(() => document.body.innerText.includes('Total copies (incl. original)'));
    await app.execute(() => document.getElementById('array-linear-count').select());
    await keys(app, ...[...'10000'].flatMap(press));
    await app.waitFor(() => document.body.innerText.includes('Total copies can be at most 100.'));
    const applyEnabled = await app.execute(
      () => [...document.querySelectorAll('button')].some((button) => button.innerText.trim() === 'Apply' && !button.disabled)
    );
    assert.equal(applyEnabled, false);
    await app.screenshot('array-count-refused');
    await app.waitFor(clickButton, { args: ['Cancel'] });
    await app.waitFor(() => !document.body.innerText.includes('Total copies can be at most 100.'));

    await chooseToolbarAction(app, 'Mirror', "Mirror beyond the selection's +X edge");
    await app.waitFor(() => document.body.innerText.includes('Unsaved changes'));
    await app.execute(() => document.querySelector('[role="toolbar"] button').click());
    await app.screenshot('toolbar-file-group');
    await keys(app, { type: 'keyDown', value: CONTROL }, ...press('z'), { type: 'keyUp', value: CONTROL });
    const undone = await saveAndRead(app, documentPath);
    assert.deepEqual(fixtureNames(undone), fixtureNames(arrayed));

    await chooseToolbarAction(app, 'Help', 'Keyboard Shortcuts');
    await app.waitFor(() => document.body.innerText.includes('Open / toggle Properties drawer'));
    await app.screenshot('shortcut-help');
  } finally {
    await app.quit();
  }
});
