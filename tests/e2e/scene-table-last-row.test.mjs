// The Scene table scrolled to its end: the last row stands whole above the table's
// horizontal scroll bar and a real click at its middle selects it.
import assert from 'node:assert/strict';

import { openDrawer, openSavedShow, showDocumentWith } from './editor-steps.mjs';
import { appTest, eventually, xcommand } from './harness.mjs';
import { clickAt, moveTo, programWindow } from './x-input.mjs';

const ROWS = 40;
const WHEEL_DOWN = 5;
const transform = { position: [0, 0, 0], rotation: [0, 0, 0, 'XYZ'], scale: [1, 1, 1] };
const spotId = (n) => `spot-${String(n).padStart(2, '0')}`;

// One layer row and its fixtures: the layer and 39 spots.
function showDocument() {
  const object = (id, parentId, name, type, extra = {}) => ({ id, parentId, name, type, ...transform, userData: {}, ...extra });
  const spots = Array.from({ length: ROWS - 1 }, (_, i) =>
    object(spotId(i + 1), 'rig', `Spot ${i + 1}`, 'MVRFixture', { addresses: [{ break: 0, universe: 1, address: i * 16 + 1 }] })
  );
  return showDocumentWith('Forty Rows', [object('rig', null, 'Rig', 'MVRLayer', { userData: { layerColor: '#4f8ef7' } }), ...spots]);
}

// The table's scroller: where its rows may be seen (inside its scroll bars) and where the last row is.
function lastRowView(uuid) {
  const row = document.querySelector(`tr[data-uuid="${uuid}"]`);
  const scroller = row?.closest('.overflow-auto');
  if (!row || !scroller) return null;
  const box = scroller.getBoundingClientRect();
  const seen = { top: box.top + scroller.clientTop, bottom: box.top + scroller.clientTop + scroller.clientHeight };
  const rect = row.getBoundingClientRect();
  // The middle of the row's part in view.
  const middle = { x: box.left + scroller.clientLeft + scroller.clientWidth / 2, y: (rect.top + rect.bottom) / 2 };
  return {
    scrollsSideways: scroller.scrollWidth > scroller.clientWidth,
    atEnd: scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1,
    seen,
    row: { top: rect.top, bottom: rect.bottom, middle },
    hit: document.elementFromPoint(middle.x, middle.y)?.closest('tr')?.dataset.uuid ?? null
  };
}

appTest('the last row of a 40-row Scene table stands whole above the scroll bar and a click at its middle selects it', async (app) => {
  await openSavedShow(app, { id: 'forty-rows', document: showDocument() });
  await openDrawer(app, 'hierarchy');
  const last = spotId(ROWS - 1);
  // The table's middle once the drawer has slid in: the same at two looks in a row.
  const tableMiddle = await app.waitFor(() => {
    const box = document.querySelector('tr[data-uuid="rig"]')?.closest('.overflow-auto')?.getBoundingClientRect();
    const middle = box && { x: box.left + box.width / 2, y: box.top + box.height / 2 };
    const settled = middle && window.lastTableMiddle?.x === middle.x && window.lastTableMiddle?.y === middle.y;
    window.lastTableMiddle = middle;
    return settled && middle;
  });
  // The wheel scrolls the table to its end; the rows drawn follow. The pointer goes to the
  // table's middle before each turn, so every turn lands on the table.
  const window = await programWindow(app);
  const view = await eventually(async () => {
    const seen = await app.execute(lastRowView, last);
    if (seen?.atEnd) return seen;
    await moveTo(window, tableMiddle);
    await xcommand('xdotool', ['click', '--repeat', '5', String(WHEEL_DOWN)]);
    return null;
  }, 'the table scrolled to its end');
  await app.screenshot('scene-table-last-row');
  assert.ok(view.scrollsSideways, 'the table is wider than its drawer');
  assert.ok(view.row.bottom <= view.seen.bottom + 0.5, `the last row ends at ${view.row.bottom}, the rows are seen down to ${view.seen.bottom}`);
  assert.equal(view.hit, last);

  await clickAt(window, view.row.middle);
  await app.waitFor((uuid) => document.querySelector(`tr[data-uuid="${uuid}"][data-selected="true"]`), { args: [last] });
  await app.screenshot('scene-table-last-row-selected');
});
