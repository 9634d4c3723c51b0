import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { openDrawer, prepareDataFolder, saveKeys } from './editor-steps.mjs';
import { at, pointer } from './fixture-show.mjs';
import { App, makeHome, sleep } from './harness.mjs';

const SHOW_ID = 'rig-show';
const SHOW_NAME = 'Rig Show';
const TRUSS_LENGTH = 10;

const transform = { rotation: [0, 0, 0, 'XYZ'], scale: [1, 1, 1] };

// One layer: a 10 m truss through the origin, which the view frames in the middle, and two fixtures below it.
function showDocument() {
  const stamp = '2026-01-01T00:00:00.000Z';
  const object = (id, parentId, name, type, position, extra = {}) => ({ id, parentId, name, type, position, ...transform, userData: {}, ...extra });
  const trussRecord = { trussShape: 'rectangular', trussSection: { width: 0.29, height: 0.29 }, length: TRUSS_LENGTH, trussSource: 'parametric' };
  return {
    name: SHOW_NAME,
    version: '1.0',
    createdAt: stamp,
    modifiedAt: stamp,
    objects: [
      object('layer', null, 'Main Layer', 'MVRLayer', [0, 0, 0]),
      object('truss', 'layer', 'Front Truss', 'MVRTruss', [0, 0, 0], { userData: { kalverin: trussRecord } }),
      object('spot-1', 'layer', 'Spot 1', 'MVRFixture', [1, -1, 0.5]),
      object('spot-2', 'layer', 'Spot 2', 'MVRFixture', [-1, -1, 0.5])
    ]
  };
}

async function openRigShow(app) {
  const data = join(app.home, 'lighting');
  await prepareDataFolder(app, data);
  const root = join(data, 'KALVERIN_data');
  const documentPath = join(root, 'shows', 'json', 'rig_show.json');
  writeFileSync(documentPath, JSON.stringify(showDocument(), null, 2));
  const record = { id: SHOW_ID, name: SHOW_NAME, description: '', created: '2026-01-01T00:00:00.000Z', jsonUrl: documentPath, provider: 'KALVERIN', providerVersion: '1.0' };
  writeFileSync(join(root, 'shows', 'shows-index.json'), JSON.stringify({ shows: [record], lastUpdate: 1 }, null, 2));
  await app.navigate(`/shows/${SHOW_ID}`);
  const ready = (label) => {
    const canvas = document.querySelector('canvas');
    return canvas?.getAttribute('aria-label') === label && !canvas.classList.contains('invisible');
  };
  await app.waitFor(ready, { args: [`3D scene — ${SHOW_NAME}`], timeout: 60000 });
  return documentPath;
}

function canvasCentre(app) {
  return app.execute(() => {
    const rect = document.querySelector('canvas').getBoundingClientRect();
    return { x: Math.round(rect.left + rect.width / 2), y: Math.round(rect.top + rect.height / 2) };
  });
}

function openContextMenu(app, { x, y }) {
  return app.execute(
    (clientX, clientY) =>
      document.querySelector('canvas').dispatchEvent(new MouseEvent('contextmenu', { clientX, clientY, bubbles: true, cancelable: true })),
    x,
    y
  );
}

// Finds the menu item by its label and hovers its row (a sub-menu opens) or clicks it.
function menuItem(app, label, click) {
  return app.waitFor(
    (wanted, press) => {
      const item = [...document.querySelectorAll('[role="menuitem"]')].find((button) => button.innerText.trim() === wanted);
      if (!item) return false;
      if (press) item.click();
      else item.parentElement.dispatchEvent(new PointerEvent('pointerenter'));
      return true;
    },
    { args: [label, click] }
  );
}

async function openSubmenus(app, ...labels) {
  for (const label of labels) await menuItem(app, label, false);
}

async function chooseFromMenu(app, ...labels) {
  await openSubmenus(app, ...labels.slice(0, -1));
  await menuItem(app, labels.at(-1), true);
}

const pointerClick = (app, { x, y }) => pointer(app, at(x, y), { type: 'pause', duration: 100 }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 });

test('fixtures distributed over the full length of a truss are saved rigged on it', async () => {
  const app = await App.start({ home: makeHome() });
  try {
    const documentPath = await openRigShow(app);
    const centre = await canvasCentre(app);

    await openContextMenu(app, centre);
    await chooseFromMenu(app, 'Select', 'All');
    await openContextMenu(app, centre);
    await openSubmenus(app, 'Distribute on Truss');
    // the web view paints the menu a moment after it is laid out
    await sleep(1500);
    await app.screenshot('rigging-context-menu');
    await chooseFromMenu(app, 'Distribute on Truss', 'Full Length');
    await app.waitFor(() => document.body.innerText.includes('Click a truss chord to distribute the selected fixtures'));
    // The closing menu no longer stands over the view.
    await app.waitFor(({ x, y }) => document.elementFromPoint(x, y)?.tagName === 'CANVAS', { args: [centre] });
    await pointerClick(app, centre);
    await app.waitFor(() => document.body.innerText.includes('Unsaved changes'));
    await app.screenshot('rigging-distributed');
    const text = await app.text();
    assert.doesNotMatch(text, /No truss chord under the cursor|Selection changed/);

    await saveKeys(app);
    await app.waitFor(() => !document.body.innerText.includes('Unsaved changes'));
    const saved = JSON.parse(readFileSync(documentPath, 'utf8'));
    const spots = ['spot-2', 'spot-1'].map((id) => saved.objects.find((object) => object.id === id));
    for (const spot of spots) assert.equal(spot.rigging?.trussUuid, 'truss');
    // two fixtures split the truss into three equal gaps, in their order along it
    const along = spots.map((spot) => spot.rigging.localPosition[0]);
    along.forEach((x, i) => assert.ok(Math.abs(x - [-TRUSS_LENGTH / 6, TRUSS_LENGTH / 6][i]) < 1e-6, `x ${x}`));
    assert.ok(Math.abs(Math.abs(spots[0].rigging.localPosition[2]) - 0.145) < 1e-3, 'on a chord');

    await openDrawer(app, 'patch');
    await app.waitFor(() => document.body.textContent.includes('Patch DMX') && document.querySelector('[aria-label="Channel 512"]'));
    await app.execute(() => [...document.querySelectorAll('button')].find((button) => button.innerText === 'Auto-patch').click());
    await app.waitFor(() => document.body.textContent.includes('Fixtures in U1 (2)'));
    await sleep(1500);
    await app.screenshot('rigging-patch-drawer');
  } finally {
    await app.quit();
  }
});
