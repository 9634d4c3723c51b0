import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { saveKeys } from './editor-steps.mjs';
import { bluePixelsInTheMiddle } from './drawn-pixels.mjs';
import { at, openFixtureShow, pointer, waitForSelected } from './fixture-show.mjs';
import { App, makeHome } from './harness.mjs';

test('a fixture built from a GDTF archive renders in its show', async () => {
  const app = await App.start({ home: makeHome() });
  try {
    await openFixtureShow(app);
    const text = await app.text();
    // Its model files arrived as bytes and loaded: a member that failed would say so.
    assert.doesNotMatch(text, /Model failed to load|Failed to load show/);
    // The view shows it: the blue body stands in the middle of a drawn frame (the frame after
    // the load may still be on its way when the page says it is ready).
    const bluePixels = await bluePixelsInTheMiddle(app, 100, 10000);
    assert.ok(bluePixels > 100, 'no blue pixels in the middle of the view');
    await app.screenshot('fixture-in-scene');
  } finally {
    await app.quit();
  }
});

test('a fixture clicked in the view and dragged with the gizmo is saved at its new place', async () => {
  const app = await App.start({ home: makeHome() });
  try {
    const documentPath = await openFixtureShow(app);
    // The fixture stands at the origin, which the view frames in the middle of the canvas.
    const box = await app.execute(() => {
      const rect = document.querySelector('canvas').getBoundingClientRect();
      return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
    });
    const cx = Math.round(box.x);
    const cy = Math.round(box.y);
    await pointer(app, at(cx, cy + 40), { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 });
    await waitForSelected(app, 'Robe MMX Blade');
    await pointer(
      app,
      at(cx, cy),
      { type: 'pause', duration: 200 },
      { type: 'pointerDown', button: 0 },
      at(cx + 40, cy - 20, 200),
      at(cx + 120, cy - 60, 300),
      { type: 'pointerUp', button: 0 }
    );
    await app.waitFor(() => document.body.innerText.includes('Unsaved changes'));
    await app.screenshot('fixture-dragged');
    await saveKeys(app);
    await app.waitFor(() => !document.body.innerText.includes('Unsaved changes'));
    const saved = JSON.parse(readFileSync(documentPath, 'utf8'));
    const fixture = saved.objects.find((object) => object.id === 'spot');
    assert.notDeepEqual(fixture.position, [0, 0, 0]);
    assert.equal(saved.objects.filter((object) => object.name === 'TransformGroup').length, 0);
  } finally {
    await app.quit();
  }
});
