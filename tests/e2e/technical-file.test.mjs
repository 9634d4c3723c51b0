import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  chooseToolbarAction,
  clickFirstLine as click,
  keys,
  placeFirstViewOnPage,
  prepareDataFolder,
  press,
  saveFirstView,
  waitForCanvas
} from './editor-steps.mjs';
import { App, makeHome } from './harness.mjs';

const SHOW_ID = 'plot-show';
const SHOW_NAME = 'Plot Show';

const transform = { position: [0, 0.5, 0], rotation: [0, 0, 0, 'XYZ'], scale: [1, 1, 1] };

// A show with one layer holding a red box.
function showDocument() {
  const stamp = '2026-01-01T00:00:00.000Z';
  return {
    name: SHOW_NAME,
    version: '1.0',
    createdAt: stamp,
    modifiedAt: stamp,
    objects: [
      { id: 'layer', parentId: null, name: 'Main Layer', type: 'MVRLayer', ...transform, userData: {} },
      {
        id: 'box',
        parentId: 'layer',
        name: 'Riser',
        type: 'MVRSceneObject',
        ...transform,
        userData: { geometry: { kind: 'primitive', primitive: 'box', params: { width: 2, height: 1, depth: 1 }, color: '#d03030' } }
      }
    ]
  };
}

async function openShow(app) {
  const data = join(app.home, 'lighting');
  await prepareDataFolder(app, data);
  const root = join(data, 'KALVERIN_data');
  const documentPath = join(root, 'shows', 'json', 'plot_show.json');
  writeFileSync(documentPath, JSON.stringify(showDocument(), null, 2));
  const record = { id: SHOW_ID, name: SHOW_NAME, description: '', created: '2026-01-01T00:00:00.000Z', jsonUrl: documentPath };
  writeFileSync(join(root, 'shows', 'shows-index.json'), JSON.stringify({ shows: [record], lastUpdate: 1 }, null, 2));
  await app.navigate(`/shows/${SHOW_ID}`);
  await waitForCanvas(app, SHOW_NAME);
  return root;
}

test('a saved view is placed on a technical file page and exported as a PDF', async () => {
  const app = await App.start({ home: makeHome() });
  try {
    const root = await openShow(app);

    await saveFirstView(app);
    await click(app, 'Render');
    await app.waitFor(() => document.querySelector('[title^="Cycle render mode"]')?.innerText.includes('WIRE'));
    await app.screenshot('view-drawer-saved-view');

    await placeFirstViewOnPage(app);
    await app.screenshot('technical-file-page');
    await click(app, '+ Add Block');
    await click(app, 'Text Field');
    await app.execute(() => {
      const hint = [...document.querySelectorAll('[data-page-id] p')].find((p) => p.innerText === 'Double-click to edit');
      hint.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    });
    await app.waitFor(() => document.activeElement?.classList.contains('ProseMirror'));
    await keys(app, ...[...'Front of house'].flatMap(press));
    await click(app, 'Title (large + bold)');
    await click(app, 'Save', '[data-page-id] [role="toolbar"]');
    await app.waitFor(() => [...document.querySelectorAll('[data-page-id] p')].some((p) => p.innerText === 'Front of house'));
    await app.screenshot('technical-file-text');

    await click(app, 'Export PDF');
    await app.waitFor(() => document.body.innerText.includes('PDF exported — plot-show-'), { timeout: 60000 });
    const [file] = readdirSync(join(root, 'exports'));
    assert.match(file, /^plot-show-\d{4}-\d\d-\d\d\.pdf$/);
    const pdf = readFileSync(join(root, 'exports', file));
    assert.equal(pdf.subarray(0, 5).toString(), '%PDF-');
    assert.match(pdf.toString('latin1'), /\/Subtype \/Image/);
    // The bytes crossed whole: a PDF reader opens it and finds its one page.
    const info = execFileSync('pdfinfo', [join(root, 'exports', file)], { encoding: 'utf8' });
    assert.match(info, /^Pages:\s+1$/m);
    assert.match(info, /^Page size:\s+595\.28 x 841\.89 pts \(A4\)$/m);
  } finally {
    await app.quit();
  }
});

test('a view saved in the View drawer is listed at once by the view picker a Viewport block left open', async () => {
  const app = await App.start({ home: makeHome() });
  try {
    await openShow(app);
    await app.execute(() => document.getElementById('drawer-tab-technical-file').click());
    await app.waitFor(() => document.body.innerText.includes('Click "+ Add Block" to add content'));
    await click(app, '+ Add Block');
    await click(app, 'Viewport Image');
    await click(app, 'Configure view', '[data-page-id]');
    await app.waitFor(() => document.querySelector('[data-page-id]').innerText.includes('No saved views in this show'));

    await saveFirstView(app);
    await app.execute(() => document.getElementById('drawer-tab-technical-file').click());
    await app.waitFor(() => [...document.querySelectorAll('[data-page-id] li button')].some((button) => button.innerText.trim() === 'View 1'));
    await app.screenshot('technical-file-picker-new-view');
    await click(app, 'View 1', '[data-page-id]');
    await app.waitFor(() => document.querySelector('[data-page-id] img[alt="View 1"]')?.naturalWidth === 800, { timeout: 30000 });
  } finally {
    await app.quit();
  }
});

test('a technical-file edit asks before leaving, and once saved it is there after a restart', async () => {
  const home = makeHome();
  const first = await App.start({ home });
  let root;
  try {
    root = await openShow(first);
    await first.execute(() => document.getElementById('drawer-tab-technical-file').click());
    await first.waitFor(() => document.body.innerText.includes('Click "+ Add Block" to add content'));
    await click(first, '+ Add Page');
    await first.waitFor(() => document.querySelectorAll('[data-page-id]').length === 2);
    await first.waitFor(() => document.querySelector('[data-testid="unsaved-indicator"]'));

    await chooseToolbarAction(first, 'File', 'Exit');
    await first.waitFor(() => document.body.innerText.includes('Unsaved changes — Save before leaving?'));
    await click(first, 'Save', '[aria-label="Notifications"]');
    await first.waitFor(() => location.pathname === '/shows');
  } finally {
    await first.quit();
  }
  const saved = JSON.parse(readFileSync(join(root, 'shows', 'json', 'plot_show.json'), 'utf8'));
  assert.equal(saved.technicalFile.pages.length, 2);

  const second = await App.start({ home });
  try {
    await second.navigate(`/shows/${SHOW_ID}`);
    await waitForCanvas(second, SHOW_NAME);
    await second.execute(() => document.getElementById('drawer-tab-technical-file').click());
    await second.waitFor(() => document.querySelectorAll('[data-page-id]').length === 2);
    assert.equal(await second.execute(() => document.querySelector('[data-testid="unsaved-indicator"]')), null);
  } finally {
    await second.quit();
  }
});
