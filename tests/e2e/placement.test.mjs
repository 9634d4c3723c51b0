import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { saveKeys, showDrawer } from './editor-steps.mjs';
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

// The Weight and Power cells of the scene table's fixture rows, by row name.
function physicalCells() {
  const table = [...document.querySelectorAll('table')].find((t) => [...t.querySelectorAll('th')].some((th) => th.innerText.trim() === 'Weight (kg)'));
  if (!table) return null;
  const labels = [...table.querySelectorAll('thead th')].map((th) => th.innerText.trim());
  const cells = {};
  for (const row of table.querySelectorAll('tr[data-uuid]')) {
    const texts = [...row.children].map((cell) => cell.innerText.trim());
    cells[texts[labels.indexOf('Name')]] = [texts[labels.indexOf('Weight (kg)')], texts[labels.indexOf('Power (W)')]];
  }
  return cells;
}

test('a library mode dropped on the floor of the 3D view becomes a fixture with its type\'s weight and power at once, and a saved fixture', async () => {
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
    // Before any save, the dropped fixture's row reads the weight and power of its type, as the
    // loaded fixture of the same type does.
    await showDrawer(app, 'hierarchy');
    await app.waitFor(() => document.body.innerText.includes('Robe Lighting Robin MMX Blade') && document.querySelector('th'), { timeout: 30000 });
    const cells = await app.execute(physicalCells);
    await app.screenshot('fixture-dropped-table');
    assert.deepEqual(cells['Robe Lighting Robin MMX Blade'], cells['Robe MMX Blade']);
    assert.equal(cells['Robe MMX Blade'][0], '26.70');
    assert.match(cells['Robe MMX Blade'][1], /^[1-9]\d*(\.\d+)?$/);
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
    assert.equal(dropped.fixturePhysical.weight.toFixed(2), '26.70');
    const model = saved.gdtfFixtures.find((record) => record.mvrParentId === dropped.id);
    assert.equal(model.filePath, typePath);
    assert.equal(model.attachment.type, 'ground');
    assert.ok(typePath.endsWith(TYPE_FILE));
  } finally {
    await app.quit();
  }
});
