import assert from 'node:assert/strict';
import { copyFileSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { prepareDataFolder, saveKeys } from './editor-steps.mjs';
import { App, makeHome, projectRoot, sleep } from './harness.mjs';

const SHOW_ID = 'fixture-show';
const SHOW_NAME = 'Fixture Show';
const TYPE_FILE = 'Robe_Lighting@Robin_MMX_Blade@2023-07-25__Beam_revision.gdtf';

const transform = { position: [0, 0, 0], rotation: [0, 0, 0, 'XYZ'], scale: [1, 1, 1] };

// A show with one coloured layer holding one fixture of the copied fixture type.
function showDocument(typePath) {
  const stamp = '2026-01-01T00:00:00.000Z';
  const object = (id, parentId, name, type, extra = {}) => ({ id, parentId, name, type, ...transform, userData: {}, ...extra });
  return {
    name: SHOW_NAME,
    version: '1.0',
    createdAt: stamp,
    modifiedAt: stamp,
    objects: [
      object('layer', null, 'Main Layer', 'MVRLayer', { userData: { layerColor: '#4f8ef7' } }),
      object('spot', 'layer', 'Robe MMX Blade', 'MVRFixture', { gdtfSpec: TYPE_FILE, gdtfMode: 'Mode 1' })
    ],
    gdtfFixtures: [
      {
        id: 'spot-model',
        filePath: typePath,
        fixtureData: { manufacturer: 'Robe Lighting', name: 'Robin MMX Blade', modes: [] },
        modeIndex: 0,
        mvrParentId: 'spot',
        transform,
        attachment: { type: 'ground' }
      }
    ]
  };
}

// Opens a show holding one fixture of the copied fixture type, once it has loaded.
async function openFixtureShow(app) {
  const data = join(app.home, 'lighting');
  await prepareDataFolder(app, data);
  const root = join(data, 'KALVERIN_data');
  const typePath = join(root, 'fixture library', 'gdtf-files', TYPE_FILE);
  copyFileSync(join(projectRoot, '..', 'shared', 'testdata', 'gdtf', TYPE_FILE), typePath);
  const documentPath = join(root, 'shows', 'json', 'fixture_show.json');
  writeFileSync(documentPath, JSON.stringify(showDocument(typePath), null, 2));
  const record = {
    id: SHOW_ID,
    name: SHOW_NAME,
    description: '',
    created: '2026-01-01T00:00:00.000Z',
    jsonUrl: documentPath,
    provider: 'KALVERIN',
    providerVersion: '1.0'
  };
  writeFileSync(join(root, 'shows', 'shows-index.json'), JSON.stringify({ shows: [record], lastUpdate: 1 }, null, 2));

  await app.navigate(`/shows/${SHOW_ID}`);
  const ready = (label) => {
    const canvas = document.querySelector('canvas');
    return canvas?.getAttribute('aria-label') === label && !canvas.classList.contains('invisible');
  };
  await app.waitFor(ready, { args: [`3D scene — ${SHOW_NAME}`], timeout: 60000 });
  // The fixture type's Pigtail has no model of its own, so the show reports one placeholder.
  await app.waitFor(() => document.body.innerText.includes('1 fixture loaded with placeholder geometry — GDTF model not found'));
  await app.waitFor(() => !document.body.innerText.includes('Loading show'), { timeout: 60000 });
  return documentPath;
}

test('a fixture built from a GDTF archive renders in its show', async () => {
  const app = await App.start({ home: makeHome() });
  try {
    await openFixtureShow(app);
    const text = await app.text();
    assert.doesNotMatch(text, /Model failed to load|Failed to load show/);
    await app.screenshot('fixture-in-scene');
  } finally {
    await app.quit();
  }
});

// Real pointer input on the page, in viewport pixels.
function pointer(app, ...actions) {
  return app.request('POST', app.session('/actions'), {
    actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }]
  });
}

const at = (x, y, duration = 0) => ({ type: 'pointerMove', origin: 'viewport', x, y, duration });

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
    await sleep(500);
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
