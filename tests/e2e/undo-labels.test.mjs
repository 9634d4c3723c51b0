// Undo and redo with real keys through the X server: each step shows the label of the command
// it took back or made again, a copy's automatic patch is a step of its own, and an empty side
// shows nothing.
import assert from 'node:assert/strict';
import { readFileSync, statSync } from 'node:fs';

import { openDrawer, openSavedShow, showDocumentWith } from './editor-steps.mjs';
import { appTest, eventually, xcommand } from './harness.mjs';
import { inputArrived, noteInputs } from './received-input.mjs';
import { clickOnPage, programWindow } from './x-input.mjs';

const place = { position: [0, 0, 0], rotation: [0, 0, 0, 'XYZ'], scale: [1, 1, 1] };

function showDocument() {
  const object = (id, parentId, name, type, extra = {}) => ({ id, parentId, name, type, ...place, userData: {}, ...extra });
  return showDocumentWith('Undo Labels', [
    object('rig', null, 'Rig', 'MVRLayer', { userData: { layerColor: '#4f8ef7' } }),
    object('spot-1', 'rig', 'Spot 1', 'MVRFixture', { addresses: [{ break: 0, universe: 1, address: 1 }] })
  ]);
}

// Page function: the middle of the first cell of the Scene drawer's row named `name`, once it
// stood in the same place at two looks in a row (the drawer slides in) and a pointer there meets it.
function settledNameCell(name) {
  const cell = [...document.querySelectorAll('[role="tabpanel"] tr[data-uuid] td:first-child')].find((td) => td.innerText.trim() === name);
  const rect = cell?.getBoundingClientRect();
  const middle = rect && { x: Math.round(rect.left + rect.width / 2), y: Math.round(rect.top + rect.height / 2) };
  const settled = middle && window.lastCellMiddle?.x === middle.x && window.lastCellMiddle?.y === middle.y;
  window.lastCellMiddle = middle;
  return settled && cell.contains(document.elementFromPoint(middle.x, middle.y)) && middle;
}

// Page function: whether the Scene drawer's table shows a row named `name` as `wanted` says
// (the selection overlay has rows of its own).
const rowShown = (name, wanted) =>
  [...document.querySelectorAll('[role="tabpanel"] tr[data-uuid] td:first-child')].some((td) => td.innerText.trim() === name) === wanted;

// Page function: the texts of the toasts shown now, as the input notes write them.
const toastsShown = () =>
  [...(document.querySelector('[aria-label="Notifications"]')?.children ?? [])].map((toast) => toast.textContent.replace(/\s+/g, ' ').trim());

// Keys pressed through the X server; answers the toasts that came up for them naming an undo or
// a redo, without the close button's text, once the keys' release arrived and two frames were drawn.
async function labelsAfter(app, combo) {
  const before = await app.execute(toastsShown);
  await noteInputs(app);
  await xcommand('xdotool', ['key', '--clearmodifiers', combo]);
  await inputArrived(app, 'keyup');
  await app.executeAsync(() => new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn))));
  const noted = await app.execute(() => window.kalverinInput.toasts);
  return noted.filter((toast) => /^(Undo|Redo): /.test(toast) && !before.includes(toast)).map((toast) => toast.replace(/ Close$/, ''));
}

appTest('Ctrl+Z and Ctrl+Y after Ctrl+D show each step taken back or made again, the copy before its automatic patch', async (app) => {
  const { documentPath } = await openSavedShow(app, { id: 'undo-labels', document: showDocument() });
  await openDrawer(app, 'hierarchy');
  const xWindow = await programWindow(app);
  await clickOnPage(app, xWindow, await app.waitFor(settledNameCell, { args: ['Spot 1'] }));
  await app.waitFor(() => document.querySelector('tr[data-uuid="spot-1"][data-selected="true"]'));

  assert.deepEqual(await labelsAfter(app, 'ctrl+d'), []);
  await app.waitFor(rowShown, { args: ['Spot 1_copy', true] });
  const steps = [
    ['ctrl+z', 'Undo: Duplicate 1 object(s)', false],
    ['ctrl+z', 'Undo: Auto-patch 1 fixture(s)', false],
    ['ctrl+z', null, false],
    ['ctrl+shift+z', 'Redo: Auto-patch 1 fixture(s)', false],
    ['ctrl+y', 'Redo: Duplicate 1 object(s)', true],
    ['ctrl+y', null, true]
  ];
  for (const [combo, label, copyShown] of steps) {
    const shown = await labelsAfter(app, combo);
    assert.deepEqual([combo, shown], [combo, label ? [label] : []]);
    await app.waitFor(rowShown, { args: ['Spot 1_copy', copyShown] });
    if (label === 'Undo: Duplicate 1 object(s)') await app.screenshot('undo-label-toast');
  }

  // The copy came back with the place its patch gave it.
  const before = statSync(documentPath).mtimeMs;
  await xcommand('xdotool', ['key', '--clearmodifiers', 'ctrl+s']);
  await eventually(() => statSync(documentPath).mtimeMs > before, 'the show file written');
  const copy = JSON.parse(readFileSync(documentPath, 'utf8')).objects.find((object) => object.name === 'Spot 1_copy');
  assert.deepEqual(copy?.addresses, [{ break: 0, universe: 1, address: 2 }]);
});
