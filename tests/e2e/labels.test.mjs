import assert from 'node:assert/strict';
import { test } from 'node:test';

import { clickFirstLine, openDrawer, openSavedShow, placeFirstViewOnPage, saveFirstView, showDocumentWith } from './editor-steps.mjs';
import { App, makeHome } from './harness.mjs';

const SHOW_ID = 'label-show';
const SHOW_NAME = 'Label Show';

// Four numbered fixtures in a row and a truss above them, a red riser in front of the first.
function showDocument() {
  const object = (id, parentId, name, type, position, extra = {}) => ({
    id,
    parentId,
    name,
    type,
    position,
    rotation: [0, 0, 0, 'XYZ'],
    scale: [1, 1, 1],
    userData: {},
    ...extra
  });
  const fixture = (n) =>
    object(`spot-${n}`, 'rig', `Spot ${n}`, 'MVRFixture', [-3.6 + 1.1 * n, 0.6, 0], { fixtureID: String(100 + n), fixtureIDNumeric: 100 + n });
  const riser = { kind: 'primitive', primitive: 'box', params: { width: 0.8, height: 1.6, depth: 0.4 }, color: '#d03030' };
  return showDocumentWith(SHOW_NAME, [
    object('rig', null, 'Rig', 'MVRLayer', [0, 0, 0], { userData: { layerColor: '#4f8ef7' } }),
    fixture(1), fixture(2), fixture(3), fixture(4),
    object('truss', 'rig', 'Truss A', 'MVRTruss', [0, 2.4, 0]),
    object('riser', 'rig', 'Riser', 'MVRSceneObject', [-2.3, 0.8, 1.2], { userData: { geometry: riser } })
  ]);
}

// A page function: the pixels of the image or canvas that are yellow (#ffcc00 as drawn) and
// those that are near white, the label colours here; nothing else in the show has them.
function labelPixels(selector) {
  const source = document.querySelector(selector);
  const copy = document.createElement('canvas');
  copy.width = source.naturalWidth ?? source.width;
  copy.height = source.naturalHeight ?? source.height;
  const context = copy.getContext('2d');
  context.drawImage(source, 0, 0);
  const { data } = context.getImageData(0, 0, copy.width, copy.height);
  const counts = { yellow: 0, white: 0 };
  for (let i = 0; i < data.length; i += 4) {
    const [r, g, b] = [data[i], data[i + 1], data[i + 2]];
    if (r > 180 && g > 130 && b < 90 && r - b > 120) counts.yellow += 1;
    else if (r > 190 && g > 190 && b > 190) counts.white += 1;
  }
  return counts;
}

const SCENE = 'canvas[aria-label^="3D scene"]';
const CAPTURED = '[data-page-id] img[alt="View 1"]';

// Waits until the label pixels of the view pass the test, a page function of the counts.
const viewShows = (app, passes) =>
  app.waitFor(
    (selector, count, check) => check(count(selector)),
    { args: [SCENE, labelPixels, passes], timeout: 30000 }
  );

// The label set-up of the expanded view: Show Labels switched, a field picked in a slot's
// "+ Add field…" list, a field's colour chosen, each as the user does it.
function toggleShowLabels(app) {
  return app.execute(() => {
    const row = [...document.querySelectorAll('span')].find((span) => span.innerText === 'Show Labels').parentElement;
    row.querySelector('input[type="checkbox"]').click();
  });
}

function addField(app, slot, id) {
  return app.execute(
    (position, value) => {
      const select = document.querySelector(`[data-slot="${position}"] select`);
      select.value = value;
      select.dispatchEvent(new Event('change', { bubbles: true }));
    },
    slot,
    id
  );
}

test('labels set up in a saved view show ID# over Name on every fixture, over geometry, in the view and in its captured image', async () => {
  const app = await App.start({ home: makeHome() });
  try {
    await openSavedShow(app, { id: SHOW_ID, name: SHOW_NAME, file: 'label_show.json', document: showDocument });
    await viewShows(app, (counts) => counts.white === 0);
    await saveFirstView(app);
    await clickFirstLine(app, 'Expand');
    await app.waitFor(() => [...document.querySelectorAll('span')].some((span) => span.innerText === 'Show Labels'));
    await toggleShowLabels(app);
    await app.waitFor(() => document.querySelector('[data-slot="top"] select'));
    await addField(app, 'top', 'fixtureID');
    await addField(app, 'bottom', 'mvrName');
    await app.execute(() => {
      const colour = document.querySelector('[data-slot="top"] input[type="color"]');
      colour.value = '#ffcc00';
      colour.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await viewShows(app, (counts) => counts.yellow > 50 && counts.white > 150);
    await app.screenshot('labels-id-and-name');

    await placeFirstViewOnPage(app);
    const captured = await app.execute(labelPixels, CAPTURED);
    assert.ok(captured.yellow > 15 && captured.white > 60, `the captured view shows its labels: ${JSON.stringify(captured)}`);
    await app.screenshot('labels-captured-view');

    await openDrawer(app, 'view');
    await toggleShowLabels(app);
    await viewShows(app, (counts) => counts.yellow === 0);
  } finally {
    await app.quit();
  }
});
