import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { openDrawer, openSavedShow } from './editor-steps.mjs';
import { appTest } from './harness.mjs';

const SHOW_ID = 'plot-show';
const transform = { position: [0, 0, 0], rotation: [0, 0, 0, 'XYZ'], scale: [1, 1, 1] };
const rect = (y) => ({ x: 10, y, w: 190, h: 90 });

// A rig of four 500 W spots and one wash of unknown power, with a saved table setup and a
// technical file holding a scene-table block and a legend block.
function showDocument() {
  const stamp = '2026-01-01T00:00:00.000Z';
  const object = (id, parentId, name, type, extra = {}) => ({ id, parentId, name, type, ...transform, userData: {}, ...extra });
  const spot = (n) =>
    object(`spot-${n}`, 'rig', `Spot ${n}`, 'MVRFixture', {
      gdtfSpec: 'Maker@Beam Spot.gdtf',
      addresses: [{ break: 0, universe: 1, address: n * 16 - 15 }],
      fixturePhysical: { power: 500, powerFactor: null, weight: null }
    });
  return {
    name: 'Plot Show',
    version: '1.0',
    createdAt: stamp,
    modifiedAt: stamp,
    objects: [
      object('rig', null, 'Rig', 'MVRLayer', { userData: { layerColor: '#4f8ef7' } }),
      spot(1), spot(2), spot(3), spot(4),
      object('floor', null, 'Floor', 'MVRLayer', { userData: { layerColor: '#22c55e' } }),
      object('wash', 'floor', 'Wash 1', 'MVRFixture', { gdtfSpec: 'lib/Wash Spot.gdtf', addresses: [{ break: 0, universe: 2, address: 5 }] })
    ],
    tableSetups: [
      {
        id: 'patch-list',
        name: 'Patch list',
        visibleColumnIds: ['mvrName', 'patch', 'gdtfSpec'],
        sort: [],
        filters: {},
        aggregates: { columns: [{ columnId: 'patch', fn: 'count' }], groupByColumnId: 'gdtfSpec' }
      }
    ],
    technicalFile: {
      pages: [
        {
          id: 'page-1',
          blocks: [
            { id: 'table', type: 'scene-table', rect: rect(10), config: { setupId: 'patch-list', setupName: 'Patch list', fontSize: 10 } },
            {
              id: 'legend',
              type: 'legend',
              rect: rect(110),
              config: { showLayers: true, showClasses: false, showFixtureTypes: true, showUniverses: true, showFixtureImages: false, showPowerSummary: true }
            }
          ]
        }
      ]
    }
  };
}

appTest('the technical file shows the scene table and legend of the show and prints them into the PDF', async (app) => {
  const { root } = await openSavedShow(app, { id: SHOW_ID, document: showDocument() });

  await openDrawer(app, 'technical-file');
  await app.waitFor(() => document.body.innerText.includes('Export PDF') && document.body.innerText.includes('Universe 1'), { timeout: 30000 });
  await app.execute(() => {
    const zoom = document.querySelector('input[aria-label="Zoom"]');
    zoom.value = '1';
    zoom.dispatchEvent(new Event('input', { bubbles: true }));
  });
  const texts = ['Spot 3', '1.033', '2.005', 'Rig (4)', '5 fixtures— 2 layers· By GDTF Spec: Maker@Beam Spot.gdtf × 4 · lib/Wash Spot.gdtf × 1', 'Beam Spot', 'Wash Spot', '2000 W *', 'Universe 1 — 1–49'];
  // The page is laid out again at the new zoom; a text it lacks is named below.
  await app.waitFor((wanted) => wanted.every((text) => document.querySelector('[data-page-id="page-1"]')?.innerText.includes(text)), { args: [texts] }).catch(() => null);
  const page = await app.execute(() => document.querySelector('[data-page-id="page-1"]').innerText);
  for (const text of texts) assert.ok(page.includes(text), `page shows ${text}:\n${page}`);
  await app.screenshot('technical-file-blocks');

  await app.execute(() => document.querySelector('button[title="Configure legend sections"]').click());
  await app.waitFor(() => document.body.innerText.includes('Legend Sections'));
  await app.execute(() => document.querySelector('button[aria-label="Increase font size"]').click());
  await app.waitFor(() => document.body.innerText.includes('10 pt'));
  await app.screenshot('technical-file-legend-sections');
  await app.execute(() => document.querySelector('button[aria-label="Close"]').click());

  await app.execute(() => [...document.querySelectorAll('button')].find((button) => button.innerText.trim() === 'Export PDF').click());
  await app.waitFor(() => document.body.innerText.includes('PDF exported'), { timeout: 120000 });
  const exportsDir = join(root, 'exports');
  const [pdf] = readdirSync(exportsDir).filter((name) => name.endsWith('.pdf'));
  assert.match(pdf, /^plot-show-\d{4}-\d\d-\d\d\.pdf$/);
  const content = readFileSync(join(exportsDir, pdf)).toString('latin1');
  // Each rasterised block is one picture with its alpha mask.
  assert.equal(content.match(/\/SMask \d+ 0 R/g)?.length, 2, 'the table and the legend are printed as two pictures');
});
