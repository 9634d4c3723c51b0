import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { saveKeys } from './editor-steps.mjs';
import { TYPE_FILE, openFixtureShow } from './fixture-show.mjs';
import { App, makeHome, sleep } from './harness.mjs';

// What dragging a mode out of the fixture library hands the 3D view.
function dropLibraryMode(file) {
  const canvas = document.querySelector('canvas');
  const rect = canvas.getBoundingClientRect();
  const mode = { name: 'Mode 1', channels: 0 };
  const fixture = { id: file, name: 'Robin MMX Blade', manufacturer: 'Robe Lighting', filePath: file, modes: [mode] };
  const data = new DataTransfer();
  data.setData('application/json', JSON.stringify({ fixture, mode, filePath: file }));
  const at = { clientX: rect.left + rect.width * 0.3, clientY: rect.top + rect.height * 0.85, bubbles: true, cancelable: true, dataTransfer: data };
  canvas.dispatchEvent(new DragEvent('dragover', at));
  const dimmed = canvas.style.opacity;
  canvas.dispatchEvent(new DragEvent('drop', at));
  return dimmed;
}

test('a library mode dropped on the floor of the 3D view becomes a saved fixture', async () => {
  const app = await App.start({ home: makeHome() });
  try {
    const documentPath = await openFixtureShow(app);
    const before = JSON.parse(readFileSync(documentPath, 'utf8'));
    const typePath = before.gdtfFixtures[0].filePath;
    assert.equal(await app.execute(dropLibraryMode, typePath), '0.7');
    await app.waitFor(() => document.body.innerText.includes('placed (ground)'), { timeout: 60000 });
    // Lets the view draw the new fixture before the picture is taken.
    await sleep(1500);
    await app.screenshot('fixture-dropped');
    await saveKeys(app);
    await app.waitFor(() => !document.body.innerText.includes('Unsaved changes'));
    const saved = JSON.parse(readFileSync(documentPath, 'utf8'));
    const fixtures = saved.objects.filter((object) => object.type === 'MVRFixture');
    assert.equal(fixtures.length, 2);
    const dropped = fixtures.find((object) => object.id !== 'spot');
    assert.equal(dropped.gdtfSpec, 'Robe Lighting@Robin MMX Blade.gdtf');
    assert.equal(dropped.name, 'Robe Lighting Robin MMX Blade');
    // The library named a mode the file lacks; the fixture keeps the mode it was built with.
    assert.equal(dropped.gdtfMode, 'Mode 1 - Standard');
    assert.equal(dropped.position[1], 0);
    const model = saved.gdtfFixtures.find((record) => record.mvrParentId === dropped.id);
    assert.equal(model.filePath, typePath);
    assert.equal(model.attachment.type, 'ground');
    assert.ok(typePath.endsWith(TYPE_FILE));
  } finally {
    await app.quit();
  }
});
