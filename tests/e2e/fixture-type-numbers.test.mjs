// The decimals of a fixture-type file reach the page and the printed page as the file writes
// them: the real Robin MMX Blade's "26.700000" kg, "0.012000" m leg height and "0.910000" power
// factor, not the widened single-precision values.
import assert from 'node:assert/strict';

import { clickButton, exportPdfNotingRows, openDrawer } from './editor-steps.mjs';
import { openFixtureShow } from './fixture-show.mjs';
import { appTest } from './harness.mjs';

// A page with one table of the fixture's physical values.
const PRINTED_TABLE = {
  tableSetups: [{ id: 'physical', name: 'Physical', visibleColumnIds: ['mvrName', 'gdtfWeight', 'gdtfPower', 'gdtfPowerFactor'], sort: [], filters: {} }],
  technicalFile: {
    pages: [
      {
        id: 'page-1',
        blocks: [{ id: 'table', type: 'scene-table', rect: { x: 10, y: 10, w: 190, h: 60 }, config: { setupId: 'physical', setupName: 'Physical' } }]
      }
    ]
  }
};

// Page function: the terms and descriptions of the open fixture type's Physical list.
function physicalList() {
  const list = [...document.querySelectorAll('dl')].find((candidate) => candidate.innerText.includes('Leg height'));
  if (!list) return null;
  const terms = [...list.querySelectorAll('dt')].map((term) => term.innerText.trim());
  return Object.fromEntries(terms.map((term, i) => [term, list.querySelectorAll('dd')[i].innerText.trim()]));
}

appTest('a fixture type\'s weight, leg height and power factor read as its file writes them, on its card and in the printed table', async (app) => {
  await openFixtureShow(app, PRINTED_TABLE);

  await openDrawer(app, 'fixture-types');
  await app.waitFor(() => document.body.innerText.includes('Robin MMX Blade') && document.body.innerText.includes('1×'));
  await clickButton(app, 'Edit / inspect');
  const physical = await app.waitFor(physicalList, { timeout: 30000 });
  await app.screenshot('fixture-type-physical');
  assert.deepEqual(
    { weight: physical.Weight, legHeight: physical['Leg height'], power: physical.Power, powerFactor: physical['Power factor'] },
    { weight: '26.7 kg', legHeight: '0.012 m', power: '1020 W', powerFactor: '0.91' }
  );

  await openDrawer(app, 'technical-file');
  await app.waitFor(() => [...document.querySelectorAll('button')].some((button) => button.innerText.trim() === 'Export PDF'), { timeout: 30000 });
  const rows = await exportPdfNotingRows(app);
  assert.deepEqual(rows.find(({ name }) => name === 'Robe MMX Blade')?.cells, ['Robe MMX Blade', '26.7 kg', '1020 W', '0.91']);
});
