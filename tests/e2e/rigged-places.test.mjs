// Places set for fixtures hanging on a truss, with real keys and pointer: a Pos X typed in the
// Scene table, a Position X typed in a property card and an align of two fixtures. Each slides
// its fixture along the truss; the saved show and the program started again show and draw
// every fixture where it was left, still on its truss.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { prepareDataFolder, showDocumentWith, showDrawer } from './editor-steps.mjs';
import { App, makeHome, sleep, xcommand } from './harness.mjs';
import { clickAt, moveTo, programWindow } from './x-input.mjs';

const SHOW_ID = 'rigged-places';
const TRUSS_HEIGHT = 5;
// Truss-local height and depth of every fixture: below the truss and in front of it.
const [BELOW, FRONT] = [-0.5, 0.2];

function showDocument() {
  const object = (id, name, type, position, extra = {}) => ({
    id, parentId: 'rig', name, type, position, rotation: [0, 0, 0, 'XYZ'], scale: [1, 1, 1], userData: {}, ...extra
  });
  const trussRecord = { trussShape: 'rectangular', trussSection: { width: 0.29, height: 0.29 }, length: 10, trussSource: 'parametric' };
  const spot = (n, x) =>
    object(`spot-${n}`, `Spot ${n}`, 'MVRFixture', [x, TRUSS_HEIGHT + BELOW, FRONT], {
      rigging: { trussUuid: 'truss', localPosition: [x, BELOW, FRONT], localRotation: [0, 0, 0] }
    });
  return showDocumentWith('Rigged Places', [
    { ...object('rig', 'Rig', 'MVRLayer', [0, 0, 0]), parentId: null },
    object('truss', 'Front Truss', 'MVRTruss', [0, TRUSS_HEIGHT, 0], { userData: { kalverin: trussRecord } }),
    spot(1, 1),
    spot(2, -1),
    spot(3, 3)
  ]);
}

// The program in the show's editor with the Scene drawer open.
async function openShow(app) {
  await app.navigate(`/shows/${SHOW_ID}`);
  await app.waitFor(() => {
    const canvas = document.querySelector('canvas');
    return canvas && !canvas.classList.contains('invisible') && !document.body.innerText.includes('Loading show');
  }, { timeout: 60000 });
  // A show saved with the drawer open opens with it open.
  await showDrawer(app, 'hierarchy');
  await app.waitFor(() => document.querySelector('tr[data-uuid="spot-3"]'));
  return programWindow(app);
}

// The page point of the middle of what `find` gives, brought into view first: once it stays
// put and is what a pointer there meets.
function middleOf(find, ...args) {
  const element = find(...args);
  if (!element) return null;
  element.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  const rect = element.getBoundingClientRect();
  const middle = { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
  const settled = window.lastMiddle?.x === middle.x && window.lastMiddle?.y === middle.y;
  window.lastMiddle = middle;
  return settled && element.contains(document.elementFromPoint(middle.x, middle.y)) && middle;
}

const cell = (uuid, label) => document.querySelector(`tr[data-uuid="${uuid}"] button[aria-label="Edit ${label}"]`);
const rowName = (uuid) => document.querySelector(`tr[data-uuid="${uuid}"] td`);
const rowEdit = (uuid) => [...document.querySelectorAll(`tr[data-uuid="${uuid}"] button`)].find((button) => button.innerText.trim() === 'Edit');
const field = (label) => document.querySelector(`dialog[open] input[aria-label="${label}"]`);
const button = (label) => [...document.querySelectorAll('button')].find((candidate) => candidate.innerText.trim() === label);
const toolbarGroup = (label) =>
  [...document.querySelectorAll('[role="toolbar"] button[aria-expanded]')].find((candidate) => candidate.innerText.trim() === label);
const menuItem = (label) =>
  [...document.querySelectorAll('[role="menuitem"]')].find((candidate) => candidate.innerText.split('\n').some((line) => line.trim() === label));

const point = (app, find, ...args) => app.waitFor(middleOf, { args: [find, ...args] });
const key = (...names) => xcommand('xdotool', ['key', '--clearmodifiers', ...names]);
const typeText = (text) => xcommand('xdotool', ['type', '--delay', '40', '--', text]);

// A number typed over the field that has the keyboard focus, then Enter.
async function typeNumber(text) {
  await key('ctrl+a');
  await typeText(text);
  await key('Return');
}

const shownPlace = (app, uuid) =>
  app.execute(
    (find, id) => ['Pos X', 'Pos Y', 'Pos Z'].map((label) => find(id, label)?.innerText.trim()),
    cell,
    uuid
  );

test('places typed in a cell and a card and set by align slide rigged fixtures along the truss, and a restart shows them there', async () => {
  const home = makeHome();
  let app = await App.start({ home });
  try {
    const root = join(home, 'lighting', 'KALVERIN_data');
    await prepareDataFolder(app, join(home, 'lighting'));
    const documentPath = join(root, 'shows', 'json', 'rigged_places.json');
    writeFileSync(documentPath, JSON.stringify(showDocument(), null, 2));
    const record = { id: SHOW_ID, name: 'Rigged Places', description: '', created: '2026-01-01T00:00:00.000Z', jsonUrl: documentPath };
    writeFileSync(join(root, 'shows', 'shows-index.json'), JSON.stringify({ shows: [record], lastUpdate: 1 }, null, 2));
    let xWindow = await openShow(app);

    // Pos X of Spot 1 typed in its cell.
    await moveTo(xWindow, await point(app, cell, 'spot-1', 'Pos X'));
    await xcommand('xdotool', ['click', '--repeat', '2', '--delay', '80', '1']);
    await app.waitFor(() => document.activeElement?.matches('tr[data-uuid="spot-1"] input[type="number"]'));
    await typeNumber('-3');
    await app.waitFor((find) => find('spot-1', 'Pos X')?.innerText.trim() === '-3', { args: [cell] });

    // Position X of Spot 2 typed in its card.
    await clickAt(xWindow, await point(app, rowEdit, 'spot-2'));
    await clickAt(xWindow, await point(app, field, 'Position X'));
    await key('ctrl+a');
    await typeText('2.5');
    await clickAt(xWindow, await point(app, button, 'Save Changes'));
    await app.waitFor(() => !document.querySelector('dialog[open]'));
    await app.waitFor((find) => find('spot-2', 'Pos X')?.innerText.trim() === '2.50', { args: [cell] });

    // Spot 3 lined up with Spot 2 on their left edges.
    await clickAt(xWindow, await point(app, rowName, 'spot-2'));
    await app.waitFor(() => document.querySelector('tr[data-uuid="spot-2"][data-selected="true"]'));
    const third = await point(app, rowName, 'spot-3');
    await xcommand('xdotool', ['keydown', 'ctrl']);
    await clickAt(xWindow, third);
    await xcommand('xdotool', ['keyup', 'ctrl']);
    await app.waitFor(() => document.querySelectorAll('tr[data-selected="true"]').length === 2);
    await clickAt(xWindow, await point(app, toolbarGroup, 'Align'));
    await clickAt(xWindow, await point(app, menuItem, 'Align Left'));
    await app.waitFor((find) => find('spot-3', 'Pos X')?.innerText.trim() === '2.50', { args: [cell] });

    const expected = { 'spot-1': -3, 'spot-2': 2.5, 'spot-3': 2.5 };
    await key('ctrl+s');
    await app.waitFor(() => document.body.innerText.includes('Show saved'));
    const saved = JSON.parse(readFileSync(documentPath, 'utf8'));
    for (const [id, x] of Object.entries(expected)) {
      const spot = saved.objects.find((object) => object.id === id);
      assert.equal(spot.rigging?.trussUuid, 'truss', `${id} still hangs on the truss`);
      spot.rigging.localPosition.forEach((value, i) => assert.ok(Math.abs(value - [x, BELOW, FRONT][i]) < 1e-6, `${id} on the truss at ${spot.rigging.localPosition}`));
      spot.position.forEach((value, i) => assert.ok(Math.abs(value - [x, TRUSS_HEIGHT + BELOW, FRONT][i]) < 1e-6, `${id} at ${spot.position}`));
    }

    await app.quit();
    app = await App.start({ home });
    await prepareDataFolder(app, join(home, 'lighting'));
    xWindow = await openShow(app);
    const shown = (value) => value.toFixed(2).replace(/\.00$/, '');
    for (const [id, x] of Object.entries(expected)) {
      assert.deepEqual(await shownPlace(app, id), [x, TRUSS_HEIGHT + BELOW, FRONT].map(shown), `${id} after the restart`);
    }
    // The view framing the truss: Spot 1 hangs under it at -3, Spots 2 and 3 (one over the other) at 2.5.
    await clickAt(xWindow, await point(app, rowName, 'truss'));
    await app.waitFor(() => document.querySelector('tr[data-uuid="truss"][data-selected="true"]'));
    await clickAt(xWindow, await point(app, () => document.getElementById('drawer-tab-hierarchy')));
    await app.waitFor(() => document.getElementById('drawer-tab-hierarchy').getAttribute('aria-selected') !== 'true');
    await moveTo(xWindow, await point(app, () => document.querySelector('canvas')));
    await key('f');
    // Lets the view come to rest before the picture is taken.
    await sleep(1500);
    await app.screenshot('rigged-places-after-restart');
  } catch (error) {
    await app.screenshot('rigged-places-failed');
    throw error;
  } finally {
    await app.quit();
  }
});
