// The technical file's PDF as the page view shows it: blocks stacked in their order with the
// page showing through the legend and the table, and a table too long for its block marked
// on the page and counted when exported. The PDF's page is rendered to a picture to look at.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { openDrawer, openSavedShow } from './editor-steps.mjs';
import { appTest, artifactsDir, sleep } from './harness.mjs';

const SHOW_ID = 'print-show';
const transform = { position: [0, 0, 0], rotation: [0, 0, 0, 'XYZ'], scale: [1, 1, 1] };
const TITLE = { x: 20, y: 70, w: 170, h: 20 };

// Thirty spots; a title under a legend whose few lines leave the title's place free, and a
// table whose block holds fewer rows than the rig has.
function showDocument() {
  const object = (id, parentId, name, type, extra = {}) => ({ id, parentId, name, type, ...transform, userData: {}, ...extra });
  const spots = Array.from({ length: 30 }, (_, i) =>
    object(`spot-${i + 1}`, 'rig', `Spot ${i + 1}`, 'MVRFixture', { addresses: [{ break: 0, universe: 1, address: i * 16 + 1 }] })
  );
  const title = { paragraphs: [{ runs: [{ text: 'FESTIVAL MAIN STAGE', bold: true }], fontSize: 'large', align: 'left' }] };
  return {
    name: 'Print Show',
    version: '1.0',
    createdAt: '2026-01-01T00:00:00.000Z',
    modifiedAt: '2026-01-01T00:00:00.000Z',
    objects: [object('rig', null, 'Rig', 'MVRLayer', { userData: { layerColor: '#4f8ef7' } }), ...spots],
    tableSetups: [{ id: 'patch-list', name: 'Patch list', visibleColumnIds: ['mvrName', 'patch'], sort: [], filters: {} }],
    technicalFile: {
      pages: [
        {
          id: 'page-1',
          blocks: [
            { id: 'title', type: 'text-field', rect: TITLE, config: title },
            {
              id: 'legend',
              type: 'legend',
              rect: { x: 10, y: 10, w: 190, h: 90 },
              config: { showLayers: true, showClasses: false, showFixtureTypes: false, showUniverses: false }
            },
            { id: 'table', type: 'scene-table', rect: { x: 10, y: 110, w: 190, h: 60 }, config: { setupId: 'patch-list', setupName: 'Patch list' } }
          ]
        }
      ]
    }
  };
}

// The dark pixels of a grey picture (binary PGM) inside a rectangle given in millimetres.
function darkPixels(pgm, { x, y, w, h }, pixelsPerMm) {
  const header = pgm.toString('latin1', 0, 32).match(/^P5\s+(\d+)\s+\d+\s+255\s/);
  const width = Number(header[1]);
  const at = (mm) => Math.round(mm * pixelsPerMm);
  let count = 0;
  for (let row = at(y); row < at(y + h); row++) {
    for (let column = at(x); column < at(x + w); column++) if (pgm[header[0].length + row * width + column] < 128) count += 1;
  }
  return count;
}

appTest('the PDF stacks and shows the blocks as the page does, and a table too long for its block is marked and counted', async (app) => {
  const { root } = await openSavedShow(app, { id: SHOW_ID, document: showDocument() });

  await openDrawer(app, 'technical-file');
  const mark = await app.waitFor(() => document.querySelector('[data-page-id] [title^="Table overflows"]')?.title, { timeout: 30000 });
  const [, cut] = mark.match(/^Table overflows — (\d+) of 30 rows not shown — resize block$/);
  assert.ok(Number(cut) > 0 && Number(cut) < 30, mark);
  await sleep(500);
  await app.screenshot('technical-file-print-page-view');

  await app.execute(() => [...document.querySelectorAll('button')].find((button) => button.innerText.trim() === 'Export PDF').click());
  await app.waitFor(() => document.body.innerText.includes('PDF exported'), { timeout: 120000 });
  assert.ok((await app.text()).includes(`${cut} table rows left out of the PDF — resize the marked table blocks`));

  const exportsDir = join(root, 'exports');
  const [pdf] = readdirSync(exportsDir).filter((name) => name.endsWith('.pdf'));
  // One picture to look at, one grey one to count on.
  execFileSync('pdftoppm', ['-png', '-r', '100', '-singlefile', join(exportsDir, pdf), join(artifactsDir, 'technical-file-print-pdf-page-1')]);
  execFileSync('pdftoppm', ['-gray', '-r', '72', '-singlefile', join(exportsDir, pdf), join(app.home, 'page')]);
  const title = darkPixels(readFileSync(join(app.home, 'page.pgm')), TITLE, 72 / 25.4);
  assert.ok(title > 200, `the title under the legend is printed (${title} dark pixels where it stands)`);
});
