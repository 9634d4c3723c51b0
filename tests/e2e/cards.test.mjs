import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { openDrawer, saveKeys } from './editor-steps.mjs';
import { openFixtureShow, pointer } from './fixture-show.mjs';
import { App, makeHome } from './harness.mjs';

const clickButton = (app, text) =>
  app.execute((label) => {
    const button = [...document.querySelectorAll('button')].find(
      (candidate) => candidate.innerText.trim() === label || candidate.getAttribute('aria-label') === label
    );
    button.click();
    return true;
  }, text);

test('the fixture types drawer lists the show type and a double-clicked fixture is renamed on its card', async () => {
  const app = await App.start({ home: makeHome() });
  try {
    const documentPath = await openFixtureShow(app);

    await openDrawer(app, 'fixture-types');
    await app.waitFor(() => document.body.innerText.includes('Fixture Types') && document.body.innerText.includes('Robin MMX Blade'));
    await app.waitFor(() => document.body.innerText.includes('1×'));
    await clickButton(app, 'Edit / inspect');
    await app.waitFor(() => document.body.innerText.includes('Fixture Type ID'), { timeout: 30000 });
    await app.screenshot('fixture-types-drawer');

    await clickButton(app, 'View 3D model / set thumbnail');
    await app.waitFor(() => document.body.innerText.includes('3D Preview — Robe Lighting Robin MMX Blade'));
    await app.waitFor(() => !document.body.innerText.includes('Loading model…'), { timeout: 60000 });
    assert.doesNotMatch(await app.text(), /Failed to load fixture model/);
    await clickButton(app, 'front');
    await clickButton(app, 'Set as thumbnail');
    await app.waitFor(() => document.querySelector('img[alt="Captured thumbnail 1"]'));
    await app.screenshot('fixture-preview');
    await app.execute(() => document.querySelector('dialog button[aria-label="Close"]').click());
    await app.waitFor(() => !document.body.innerText.includes('3D Preview'));
    await app.waitFor(() => document.querySelector('button[aria-label="Clear all captured thumbnails"]')?.innerText.trim() === '✕');
    await openDrawer(app, 'fixture-types');

    const centre = await app.execute(() => {
      const rect = document.querySelector('canvas').getBoundingClientRect();
      return { x: Math.round(rect.left + rect.width / 2), y: Math.round(rect.top + rect.height / 2) };
    });
    const click = [{ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }];
    await pointer(app, { type: 'pointerMove', origin: 'viewport', x: centre.x, y: centre.y + 40, duration: 0 }, ...click, ...click);
    await app.waitFor(() => document.body.innerText.includes('Fixture Properties'));
    assert.match(await app.text(), /Fixture: Robe MMX Blade/);
    await app.screenshot('fixture-properties-card');

    await app.execute(() => {
      const field = document.querySelector('input[placeholder="Object name"]');
      field.value = 'Spot <1>';
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await app.waitFor(() => document.body.innerText.includes('Angle brackets < and > are not allowed'));
    assert.equal(await app.execute(() => [...document.querySelectorAll('button')].find((b) => b.innerText.trim() === 'Save Changes').disabled), true);

    await app.execute(() => {
      const field = document.querySelector('input[placeholder="Object name"]');
      field.value = 'Key Spot';
      field.dispatchEvent(new Event('input', { bubbles: true }));
      const address = [...document.querySelectorAll('label')].find((l) => l.innerText.startsWith('Address')).querySelector('input');
      address.value = '10';
      address.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await clickButton(app, 'Save Changes');
    await app.waitFor(() => !document.body.innerText.includes('Fixture Properties') && document.body.innerText.includes('Unsaved changes'));
    await saveKeys(app);
    await app.waitFor(() => !document.body.innerText.includes('Unsaved changes'));
    const saved = JSON.parse(readFileSync(documentPath, 'utf8'));
    const fixture = saved.objects.find((object) => object.id === 'spot');
    assert.equal(fixture.name, 'Key Spot');
    assert.deepEqual(fixture.addresses, [{ break: 0, universe: 1, address: 10 }]);
  } finally {
    await app.quit();
  }
});
