// A technical file printed while the editor shows a selection: the patch sheet lists the
// fixtures of a group under the group's row, and the view's picture holds the show alone,
// without the gizmo or the selection box, which the editor shows again once it is taken.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { aidColourOf, pixelsDrawn } from './drawn-pixels.mjs';
import { exportPdfNotingRows, openDrawer, openSavedShow } from './editor-steps.mjs';
import { waitForSelected } from './fixture-show.mjs';
import { appTest, artifactsDir, sleep } from './harness.mjs';

const SHOW_ID = 'group-print-show';
const VIEW_BLOCK = { x: 10, y: 10, w: 105, h: 75 };
const SPOTS = ['Spot 1', 'Spot 2', 'Spot 3', 'Spot 4', 'Spot 5'];

// A grey riser beside a group of five spots, all on one grey layer; a saved view that frames
// the riser; a page with that view and a patch sheet.
function showDocument() {
  const place = { position: [0, 0, 0], rotation: [0, 0, 0, 'XYZ'], scale: [1, 1, 1] };
  const object = (id, parentId, name, type, extra = {}) => ({ id, parentId, name, type, ...place, userData: {}, ...extra });
  const riser = { geometry: { kind: 'primitive', primitive: 'box', params: { width: 2, height: 1, depth: 1 }, color: '#a0a0a0' } };
  const camera = { id: 'front', name: 'Front', position: { x: 3, y: 2.5, z: 4.5 }, target: { x: 0, y: 0.4, z: 0 }, zoom: 1, projection: 'perspective', renderMode: 'normal' };
  return {
    name: 'Group Print Show',
    version: '1.0',
    createdAt: '2026-01-01T00:00:00.000Z',
    modifiedAt: '2026-01-01T00:00:00.000Z',
    objects: [
      object('stage', null, 'Stage', 'MVRLayer', { userData: { layerColor: '#9ca3af' } }),
      object('riser', 'stage', 'Riser', 'MVRSceneObject', { position: [0, 0.5, 0], userData: riser }),
      object('group-1', 'stage', 'Group 1', 'MVRGroupObject'),
      ...SPOTS.map((name, i) =>
        object(`spot-${i + 1}`, 'group-1', name, 'MVRFixture', { position: [i - 2, 3, -2], addresses: [{ break: 0, universe: 1, address: i * 16 + 1 }] })
      )
    ],
    views: [{ id: 'front', name: 'Front', createdAt: 0, camera, layers: [], classes: [] }],
    tableSetups: [{ id: 'patch-sheet', name: 'Patch Sheet', visibleColumnIds: ['mvrName', 'layer', 'fixtureID', 'patch'], sort: [], filters: {} }],
    technicalFile: {
      pages: [
        {
          id: 'page-1',
          blocks: [
            { id: 'view', type: 'viewport-image', rect: VIEW_BLOCK, config: { viewId: 'front', viewName: 'Front' } },
            { id: 'sheet', type: 'scene-table', rect: { x: 10, y: 100, w: 190, h: 90 }, config: { setupId: 'patch-sheet', setupName: 'Patch Sheet' } }
          ]
        }
      ]
    }
  };
}

const noAids = () => ({ red: 0, green: 0, blue: 0, orange: 0 });

// The size of a binary PPM picture and the pixels of each aid colour in it.
function aidPixelsInPicture(ppm) {
  const [header, width, height] = ppm.toString('latin1', 0, 32).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  const counts = noAids();
  for (let i = header.length; i < header.length + width * height * 3; i += 3) {
    const colour = aidColourOf(ppm[i], ppm[i + 1], ppm[i + 2]);
    if (colour) counts[colour] += 1;
  }
  return { width: Number(width), height: Number(height), counts };
}

// Every aid colour is in the editor's frame.
async function assertAidsShown(app, when) {
  const pixels = await app.execute(pixelsDrawn, null, aidColourOf);
  const counts = Object.fromEntries(Object.keys(noAids()).map((colour) => [colour, pixels[colour]?.count ?? 0]));
  for (const [colour, count] of Object.entries(counts)) assert.ok(count > 20, `the editor shows the ${colour} of its aids ${when} (${JSON.stringify(counts)})`);
}

appTest('a PDF printed with an object selected lists every fixture of a group and shows the view without the gizmo or the selection box', async (app) => {
  const { root } = await openSavedShow(app, { id: SHOW_ID, document: showDocument() });

  await openDrawer(app, 'hierarchy');
  await app.waitFor(() => document.querySelector('tr[data-uuid="riser"]'));
  await app.execute(() => document.querySelector('tr[data-uuid="riser"]').click());
  await waitForSelected(app, 'Riser');
  await app.execute(() => document.getElementById('drawer-tab-hierarchy').click());
  await sleep(500);
  await app.screenshot('technical-file-groups-selected');
  await assertAidsShown(app, 'before the export');

  await openDrawer(app, 'technical-file');
  await app.waitFor(() => document.querySelector('[data-page-id] img[alt="Front"]')?.naturalWidth === 800, { timeout: 60000 });
  await sleep(500);
  await app.screenshot('technical-file-groups-page');
  const rows = await exportPdfNotingRows(app);
  assert.deepEqual(
    rows.map(({ name }) => name),
    ['Stage (7)', 'Riser', 'Group 1', ...SPOTS]
  );
  assert.deepEqual(rows.map(({ cells }) => cells[3]).slice(3), ['1.001', '1.017', '1.033', '1.049', '1.065']);
  const [, riser, group, ...members] = rows;
  assert.equal(riser.indent, group.indent);
  for (const member of members) assert.ok(member.indent > group.indent, `${member.name} is indented under its group (${member.indent} px)`);

  // The editor shows its aids again once the pictures are taken.
  await sleep(500);
  await assertAidsShown(app, 'again after it');

  const exportsDir = join(root, 'exports');
  const [pdf] = readdirSync(exportsDir).filter((name) => name.endsWith('.pdf'));
  execFileSync('pdftoppm', ['-png', '-r', '100', '-singlefile', join(exportsDir, pdf), join(artifactsDir, 'technical-file-groups-pdf-page-1')]);
  execFileSync('pdfimages', [join(exportsDir, pdf), join(app.home, 'picture')]);
  const pictures = readdirSync(app.home).filter((name) => name.startsWith('picture') && name.endsWith('.ppm'));
  const px = (mm) => Math.round(mm * 2.8346 * (96 / 72)) * 3;
  const view = pictures.map((name) => aidPixelsInPicture(readFileSync(join(app.home, name)))).find(({ width }) => width === px(VIEW_BLOCK.w));
  assert.ok(view, `the view's picture is in the PDF (${pictures})`);
  assert.equal(view.height, px(VIEW_BLOCK.h));
  assert.deepEqual(view.counts, noAids());
});
