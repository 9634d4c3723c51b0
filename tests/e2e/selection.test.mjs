import assert from 'node:assert/strict';

import { click } from './element-clicks.mjs';
import {
  answeringConfirm,
  CONTROL,
  DELETE,
  drawersClosed,
  ENTER,
  ESCAPE,
  keys,
  noteConfirms,
  openDrawer,
  openSavedShow,
  press,
  row,
  savedObjects,
  showDocumentWith,
  showsText,
  typeKeys,
  withControl
} from './editor-steps.mjs';
import { bluePixelsInTheMiddle } from './drawn-pixels.mjs';
import { at, openFixtureShow, pointer } from './fixture-show.mjs';
import { appTest, sleep } from './harness.mjs';

const SHOW_ID = 'selection-show';
const SHOW_NAME = 'Selection Show';
const SHIFT = '\uE008';
const place = (position, rotation = [0, 0, 0]) => ({ position, rotation: [...rotation, 'XYZ'], scale: [1, 1, 1] });

// Spots A, C, D and focus point P in the layer Rig; Spot B and focus point Q 4 m along the layer
// Floor, which is raised and turned a quarter about Y.
function showDocument() {
  const object = (id, parentId, name, type, where, extra = {}) => ({ id, parentId, name, type, ...where, userData: {}, ...extra });
  return showDocumentWith(SHOW_NAME, [
    object('rig', null, 'Rig', 'MVRLayer', place([0, 0, 0]), { userData: { layerColor: '#4f8ef7' } }),
    object('spot-a', 'rig', 'Spot A', 'MVRFixture', place([1, 0, 0])),
    object('spot-c', 'rig', 'Spot C', 'MVRFixture', place([2, 0, 0])),
    object('spot-d', 'rig', 'Spot D', 'MVRFixture', place([3, 0, 0])),
    object('focus-p', 'rig', 'P', 'MVRFocusPoint', place([1, 0, 0])),
    object('floor', null, 'Floor', 'MVRLayer', place([0, 3, 0], [0, Math.PI / 2, 0]), { userData: { layerColor: '#22c55e' } }),
    object('spot-b', 'floor', 'Spot B', 'MVRFixture', place([4, 0, 0])),
    object('focus-q', 'floor', 'Q', 'MVRFocusPoint', place([4, 0, 0]))
  ]);
}

const openSelectionShow = (app) => openSavedShow(app, { id: SHOW_ID, name: SHOW_NAME, file: 'selection_show.json', document: showDocument });

// Selects the two objects with a click on the first one's row and a Ctrl-click on the second's.
async function selectTwo(app, first, second) {
  await keys(app, ...press('1'));
  // The Scene drawer is built as it opens; it lists the show's layers then.
  await showsText(app, 'Rig');
  await click(app, `${row(first)} td:first-child`);
  await click(app, `${row(second)} td:first-child`, { held: CONTROL });
  await showsText(app, '2 objects');
  await keys(app, ...press('1'));
  await app.waitFor(drawersClosed);
}

const overlayCell = (uuid, label) => `.fixed.bottom-2 ${row(uuid)} button[aria-label="Edit ${label}"]`;

// Fixtures carry no Pos X in the overlay (not one of their columns), focus points do.
appTest('objects of two layers selected: an overlay cell edit holds after Escape, Ctrl+Z takes it back, and the file says so', async (app) => {
  const { documentPath } = await openSelectionShow(app);

  // Pos X of Q in the turned layer, read and typed in that layer's frame.
  await selectTwo(app, 'focus-p', 'focus-q');
  const posX = [overlayCell('focus-p', 'Pos X'), overlayCell('focus-q', 'Pos X')];
  await app.waitFor((p, q) => [p, q].map((s) => document.querySelector(s)?.innerText.trim()).join() === '1,4', { args: posX });
  await click(app, posX[1], { count: 2 });
  await app.waitFor(() => document.activeElement?.matches('input[type="number"]'));
  await withControl(app, 'a');
  await typeKeys(app, '7');
  await keys(app, ...press(ENTER));
  await app.waitFor((s) => document.querySelector(s)?.innerText.trim() === '7', { args: [posX[1]] });
  await sleep(300);
  await app.screenshot('selection-overlay-typed');
  await keys(app, ...press(ESCAPE));
  await app.waitFor(() => !document.body.innerText.includes('2 objects'));
  let saved = await savedObjects(app, documentPath);
  assert.deepEqual([saved['focus-p'], saved['focus-q']].map((o) => [o.parentId, o.position]), [['rig', [1, 0, 0]], ['floor', [7, 0, 0]]]);
  await withControl(app, 'z');
  saved = await savedObjects(app, documentPath);
  assert.deepEqual([saved['focus-p'], saved['focus-q']].map((o) => [o.parentId, o.position]), [['rig', [1, 0, 0]], ['floor', [4, 0, 0]]]);

  // Spot A moved to the layer Floor, then back with Ctrl+Z after the selection was let go.
  await selectTwo(app, 'spot-a', 'spot-b');
  await click(app, overlayCell('spot-a', 'Layer'), { count: 2 });
  await app.waitFor(() => document.activeElement?.matches('select'));
  await app.execute(() => {
    const select = document.activeElement;
    select.value = [...select.options].find((option) => option.text === 'Floor').value;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  });
  await app.waitFor((s) => document.querySelector(s)?.innerText.trim() === 'Floor', { args: [overlayCell('spot-a', 'Layer')] });
  await keys(app, ...press(ESCAPE));
  await app.waitFor(() => !document.body.innerText.includes('2 objects'));
  await withControl(app, 'z');
  saved = await savedObjects(app, documentPath);
  assert.deepEqual(['spot-a', 'spot-b', 'spot-c', 'spot-d'].map((id) => [saved[id]?.parentId, saved[id]?.position]), [
    ['rig', [1, 0, 0]],
    ['floor', [4, 0, 0]],
    ['rig', [2, 0, 0]],
    ['rig', [3, 0, 0]]
  ]);
  assert.equal(Object.keys(saved).length, 8);
});

appTest('a second Shift-click in the Scene table gives the bulk field the focus: the typed range numbers the run', async (app) => {
  const { documentPath } = await openSelectionShow(app);
  await openDrawer(app, 'hierarchy');
  const idCell = (uuid) => `${row(uuid)} button[aria-label="Edit ID#"]`;
  await click(app, idCell('spot-a'), { held: SHIFT });
  await showsText(app, 'Edit 1 ID# value');
  await click(app, idCell('spot-d'), { held: SHIFT });
  await showsText(app, 'Edit 3 ID# values');
  await app.waitFor(() => document.activeElement?.placeholder === 'value / value+ / start/end');
  // Digits typed anywhere else would toggle drawers.
  await typeKeys(app, '101/103');
  await keys(app, ...press(ENTER));
  await app.waitFor(() => document.querySelector('tr[data-uuid="spot-d"]')?.innerText.includes('103'));
  assert.ok(await app.execute(() => document.body.innerText.includes('Scene Hierarchy')));
  const saved = await savedObjects(app, documentPath);
  assert.deepEqual(['spot-a', 'spot-c', 'spot-d'].map((id) => saved[id].fixtureIDNumeric), [101, 102, 103]);
});

appTest('Delete on a layer row asks the drawers\' question; answered no, the layer and its objects stay', async (app) => {
  const { documentPath } = await openSelectionShow(app);
  await noteConfirms(app);
  await openDrawer(app, 'hierarchy');
  await click(app, `${row('rig')} td:nth-child(2)`);
  await app.waitFor(() => document.querySelector('tr[data-uuid="rig"][data-selected="true"]'));
  await keys(app, ...press(DELETE));
  await app.waitFor(() => window.confirmAnswers.length === 1);
  assert.equal(await app.execute(() => window.confirmCalls[0].message), 'Delete the layer "Rig" and the 4 objects in it? This cannot be undone.');
  const saved = await savedObjects(app, documentPath);
  assert.deepEqual(['rig', 'spot-a', 'spot-c', 'spot-d', 'focus-p'].map((id) => Boolean(saved[id])), [true, true, true, true, true]);
}, answeringConfirm(false));

appTest('the name of a new class typed after "+ Class" goes into its field, not to the editor\'s keys', async (app) => {
  await openSelectionShow(app);
  await openDrawer(app, 'classes');
  const plus = await app.execute(() => {
    const button = [...document.querySelectorAll('button')].find((b) => b.innerText.trim() === '+ Class');
    button.id = 'plus-class';
    return Boolean(button);
  });
  assert.ok(plus);
  await click(app, '#plus-class');
  await app.waitFor(() => document.activeElement?.placeholder === 'Class name');
  await typeKeys(app, 'Spots 1');
  await keys(app, ...press(ENTER));
  await app.waitFor(() => document.body.innerText.includes('Spots 1'));
  // S and 1 reached neither the gizmo nor the drawer keys.
  await openDrawer(app, 'info');
  await app.waitFor(() => document.body.innerText.includes('translate (T/R/S)'));
});

appTest('after a mode change in the Fixtures drawer the fixture is drawn in its layer colour', async (app) => {
  await openFixtureShow(app);
  await openDrawer(app, 'fixture-types');
  await app.waitFor(() => [...document.querySelectorAll('select')].some((s) => [...s.options].some((o) => o.value.startsWith('Mode 2'))));
  await app.execute(() => {
    const select = [...document.querySelectorAll('select')].find((s) => [...s.options].some((o) => o.value.startsWith('Mode 2')));
    select.value = [...select.options].find((o) => o.value.startsWith('Mode 2')).value;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  });
  await app.waitFor(() => document.body.innerText.includes('Unsaved changes'));
  await openDrawer(app, 'fixture-types');
  // The new mode's model is drawn once it has loaded.
  const blue = await bluePixelsInTheMiddle(app, 100, 30000);
  await app.screenshot('mode-change');
  assert.ok(blue > 100, `${blue} blue pixels in the middle of the view`);
});

// Focus point L 1 m left of the origin in the layer Rig; focus point R 1 m right of it in the
// layer Floor, turned a quarter about Y. The view frames the origin in its middle.
function pairDocument() {
  const object = (id, parentId, name, type, where) => ({ id, parentId, name, type, ...where, userData: {} });
  return showDocumentWith(SHOW_NAME, [
    object('rig', null, 'Rig', 'MVRLayer', place([0, 0, 0])),
    object('focus-l', 'rig', 'L', 'MVRFocusPoint', place([-1, 0, 0])),
    object('floor', null, 'Floor', 'MVRLayer', place([0, 0, 0], [0, Math.PI / 2, 0])),
    object('focus-r', 'floor', 'R', 'MVRFocusPoint', place([0, 0, 1]))
  ]);
}

appTest('a gizmo drag of two objects of two layers moves each under its own parent, as saved', async (app) => {
  const { documentPath } = await openSavedShow(app, { id: SHOW_ID, name: SHOW_NAME, file: 'pair.json', document: pairDocument });
  // The gizmo stands at the centre of the two origins, the origin.
  const { x, y } = await app.execute(() => {
    const rect = document.querySelector('canvas[aria-label^="3D scene"]').getBoundingClientRect();
    return { x: Math.round(rect.left + rect.width / 2), y: Math.round(rect.top + rect.height / 2) };
  });
  await selectTwo(app, 'focus-l', 'focus-r');
  await pointer(app, at(x, y), { type: 'pause', duration: 200 }, { type: 'pointerDown', button: 0 }, at(x + 40, y - 20, 200), at(x + 120, y - 60, 300), { type: 'pointerUp', button: 0 });
  await sleep(300);
  await app.screenshot('selection-gizmo-drag');
  await keys(app, ...press(ESCAPE));
  const saved = await savedObjects(app, documentPath);
  const [l, r] = [saved['focus-l'], saved['focus-r']];
  assert.deepEqual([l.parentId, r.parentId], ['rig', 'floor']);
  const [dx, dy, dz] = [l.position[0] + 1, l.position[1], l.position[2]];
  assert.ok(Math.hypot(dx, dy, dz) > 0.5, `moved by ${[dx, dy, dz]}`);
  // The same move in the turned layer's frame: world X is its Z, world Z its −X.
  r.position.forEach((value, k) => assert.ok(Math.abs(value - [-dz, dy, 1 + dx][k]) < 1e-6, `R at ${r.position}, moved by ${[dx, dy, dz]}`));
  assert.deepEqual([l.rotation, r.rotation], [[0, 0, 0, 'XYZ'], [0, 0, 0, 'XYZ']]);
});
