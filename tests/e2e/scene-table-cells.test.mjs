// The Scene table at its default width with long texts: every cell ends its text within its
// own column, and a cut text is whole in the cell's title.
import assert from 'node:assert/strict';
import { openDrawer, openSavedShow } from './editor-steps.mjs';
import { appTest, eventually } from './harness.mjs';

const SHOW_ID = 'long-texts';
const SPEC = 'Robe_Lighting@Robin_MMX_Blade@2023-07-25__Beam_revision.gdtf';
const transform = { position: [0, 0, 0], rotation: [0, 0, 0, 'XYZ'], scale: [1, 1, 1] };
const uuid = (n) => `6f1c2a9e-3b4d-4e8f-9a0b-1c2d3e4f5a${String(n).padStart(2, '0')}`;

function showDocument() {
  const object = (id, parentId, name, type, extra = {}) => ({ id, parentId, name, type, ...transform, userData: {}, ...extra });
  const fixtures = [1, 2, 3, 4].map((n) =>
    object(uuid(n), 'rig', `Robe Lighting Robin MMX Blade ${n}`, 'MVRFixture', {
      gdtfSpec: SPEC,
      gdtfMode: 'Mode 1 - Standard',
      addresses: [{ break: 0, universe: 1, address: n * 40 }]
    })
  );
  return {
    name: 'Long Texts',
    version: '1.0',
    createdAt: '2026-01-01T00:00:00.000Z',
    modifiedAt: '2026-01-01T00:00:00.000Z',
    objects: [object('rig', null, 'Rig', 'MVRLayer', { userData: { layerColor: '#4f8ef7' } }), ...fixtures]
  };
}

// Each object cell whose text runs past its own cell, and each cut text whose title is not it.
function overflowingCells() {
  const faults = [];
  for (const text of document.querySelectorAll('tr[data-uuid] td > button[aria-label^="Edit "], tr[data-uuid] td > span')) {
    const cell = text.closest('td').getBoundingClientRect();
    const shown = text.getBoundingClientRect();
    const label = `${text.closest('tr').dataset.uuid} "${text.textContent.trim()}"`;
    if (shown.right > cell.right + 0.5 || shown.left < cell.left - 0.5) faults.push(`${label} runs over its column`);
    if (text.scrollWidth > text.clientWidth + 1 && text.title !== text.textContent.trim()) faults.push(`${label} is cut without its title`);
  }
  return faults;
}

appTest('scene-table cells end long texts with an ellipsis inside their column and keep them whole in the title', async (app) => {
  await openSavedShow(app, { id: SHOW_ID, document: showDocument() });
  await openDrawer(app, 'hierarchy');
  await app.waitFor((id) => document.querySelector(`tr[data-uuid="${id}"]`), { args: [uuid(4)] });

  // The columns may still be laid out while the page is busy; a fault stays.
  let faults = [];
  await eventually(async () => (faults = await app.execute(overflowingCells)).length === 0, 'cells within their columns', 5000).catch(
    () => {}
  );
  assert.deepEqual(faults, []);
  const cut = await app.execute(() =>
    [...document.querySelectorAll('tr[data-uuid] td > span, tr[data-uuid] td > button')]
      .filter((text) => text.scrollWidth > text.clientWidth + 1)
      .map((text) => text.title)
  );
  // The uuids and the fixture-type file are longer than a column is wide.
  assert.ok(cut.includes(uuid(1)) && cut.includes(SPEC), `cut texts: ${cut.join(', ')}`);
  await app.screenshot('scene-table-long-texts');
});
