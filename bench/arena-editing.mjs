// Editing an imported arena rig as a user does, in the real web view, and the frames each input
// drew (see page-frames.mjs): a selection click on a truss, a camera orbit, and gizmo drags of
// one fixture (picked in the scene table), of the same fixture with the Patch drawer open, and
// of a whole layer (picked with the view's context menu: Select → By Layer), each framed with F first so that the gizmo stands in (or, for a
// hanging fixture, above) the middle of the view. Each drag is checked in the saved show: the
// objects it moved.
import { readFileSync } from 'node:fs';

import { keys, openDrawer, press } from '../tests/e2e/editor-steps.mjs';
import { at, pointer, sendPointer } from '../tests/e2e/fixture-show.mjs';
import { sleep } from '../tests/e2e/harness.mjs';
import { clickOnPage, moveTo, press as pressButton, programWindow, release, RIGHT } from '../tests/e2e/x-input.mjs';
import { clearSelection, clickToSelect, saveShow, trussPoint, viewPicture } from './arena-rig.mjs';
import { drawnFramesSince } from './page-frames.mjs';

// The view is taken as still once it has drawn no frame for this long.
const QUIET_MS = 1500;
const STILL_TIMEOUT_MS = 300000;
// The Scene table is searched for a row page by page, as a user scrolls: through thousands of rows.
const TABLE_SEARCH_MS = 300000;
// A drag or an orbit: this many pointer moves of this many pixels, each over this many ms.
const STEPS = 24;
const STEP_PX = { x: 6, y: -3 };
const STEP_MS = 50;
const CONTEXT_MENU = 'div.fixed[role="menu"]';
const ESCAPE = '\uE00C';

const down = { type: 'pointerDown', button: 0 };
const up = { type: 'pointerUp', button: 0 };
const movesFrom = (from) => Array.from({ length: STEPS }, (_, k) => at(from.x + STEP_PX.x * (k + 1), from.y + STEP_PX.y * (k + 1), STEP_MS));

// `since` (ms since the epoch): an input then, whose frames, if any, are drawn once the view is still.
export async function viewStill(app, since = 0) {
  for (const end = Date.now() + STILL_TIMEOUT_MS; ; await sleep(250)) {
    const last = await app.execute(() => window.kalverinBench.frames.at(-1)?.at ?? 0);
    if (Date.now() - Math.max(last, since) >= QUIET_MS) return;
    if (Date.now() > end) throw new Error(`the view was still drawing after ${STILL_TIMEOUT_MS / 1000} s`);
  }
}

// In the page: a corner of the 3D view that nothing of the page covers.
function emptyViewPoint() {
  const canvas = document.querySelector('canvas[aria-label^="3D scene"]');
  const rect = canvas.getBoundingClientRect();
  const corners = [
    [rect.left + 8, rect.bottom - 8],
    [rect.left + 8, rect.top + 8],
    [rect.right - 8, rect.bottom - 8],
    [rect.right - 8, rect.top + 8]
  ].map(([x, y]) => ({ x: Math.round(x), y: Math.round(y) }));
  return corners.find(({ x, y }) => document.elementFromPoint(x, y) === canvas) ?? null;
}

// In the page: the middle of the 3D view, once nothing of the page covers it (a long selection
// list is folded first, as a user folds it), or null.
function viewMiddle() {
  const canvas = document.querySelector('canvas[aria-label^="3D scene"]');
  const rect = canvas.getBoundingClientRect();
  const middle = { x: Math.round(rect.left + rect.width / 2), y: Math.round(rect.top + rect.height / 2) };
  if (document.elementFromPoint(middle.x, middle.y) === canvas) return middle;
  for (const fold of document.querySelectorAll('.fixed.bottom-2.left-2 button[aria-expanded="true"]')) fold.click();
  return null;
}

// In the page: the pixels of the view drawn in the gizmo's colour of a handle under the pointer.
// `picture` is viewPicture.
function litGizmoPixels(picture) {
  const { data } = picture();
  let count = 0;
  for (let i = 0; i < data.length; i += 4) if (data[i] >= 230 && data[i + 1] >= 230 && data[i + 2] <= 60) count += 1;
  return count;
}

// In the page: the number of objects the view's selection box counts, or 0.
function selectedCount() {
  const text = document.querySelector('.fixed.bottom-2.left-2 > div')?.innerText ?? '';
  return Number(text.match(/(\d+) objects?\b/)?.[1] ?? 0);
}

// In the page: the middle of the context menu's row with that label, once it is there.
function menuRow(label) {
  const row = [...document.querySelectorAll('[role="menuitem"]')].find((item) => item.innerText.trim() === label);
  const rect = row?.getBoundingClientRect();
  return rect ? { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 } : null;
}

const submenuOpen = (label) => [...document.querySelectorAll('[role="menuitem"][aria-expanded="true"]')].some((item) => item.innerText.trim() === label);

// In the page: the middle of the first cell of the Scene table's row of the object of that
// name (or uuid), once the row is in view. Until then the table is scrolled as a user scrolls it to the
// row: to the row once it is drawn, else on by a page (the table draws only the rows in view).
export function tableRowCell(name) {
  const panel = document.querySelector('[role="tabpanel"][aria-hidden="false"]');
  const scroller = panel?.querySelector('tbody tr[data-uuid]')?.closest('table')?.parentElement;
  if (!scroller) return null;
  const row = [...panel.querySelectorAll('tr[data-uuid]')].find(
    (candidate) => candidate.dataset.uuid === name || [...candidate.cells].some((cell) => cell.innerText.trim() === name)
  );
  const rect = row?.cells[0].getBoundingClientRect();
  const box = scroller.getBoundingClientRect();
  const head = scroller.querySelector('thead')?.getBoundingClientRect().height ?? 0;
  const inView = rect && rect.left >= box.left && rect.top >= box.top + head && rect.bottom <= box.bottom && rect.right <= window.innerWidth && rect.bottom <= window.innerHeight;
  if (inView) return { x: Math.round(rect.left + rect.width / 2), y: Math.round(rect.top + rect.height / 2) };
  if (row) {
    scroller.scrollLeft = 0;
    scroller.scrollTop += rect.top - box.top - box.height / 2;
  } else {
    scroller.scrollTop = scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight ? 0 : scroller.scrollTop + scroller.clientHeight;
  }
  return null;
}

const drawersClosed = () => [...document.querySelectorAll('[role="tabpanel"][aria-hidden]')].every((panel) => panel.getAttribute('aria-hidden') === 'true');

// A right press on an empty corner of the view opens its context menu; the pointer then goes
// through the submenus named by `path` and clicks its last row, all with the X server's
// pointer as a user's. `row` finds the last row's middle (by default the row of that label).
export async function chooseFromViewMenu(app, path, row = menuRow) {
  const window = await programWindow(app);
  await moveTo(window, await app.waitFor(emptyViewPoint));
  await pressButton(RIGHT);
  await app.waitFor((menu) => document.querySelector(menu), { args: [CONTEXT_MENU] });
  await release(RIGHT);
  for (const submenu of path.slice(0, -1)) {
    await moveTo(window, await app.waitFor(menuRow, { args: [submenu] }));
    await app.waitFor(submenuOpen, { args: [submenu] });
  }
  await clickOnPage(app, window, await app.waitFor(row, { args: [path.at(-1)] }));
}

// Select → By Layer → the layer; answers the number of objects then selected.
export async function selectLayer(app, layer) {
  await chooseFromViewMenu(app, ['Select', 'By Layer', layer]);
  return app.waitFor(selectedCount, { timeout: STILL_TIMEOUT_MS });
}

// The point a page function `find` gives once it has come to rest (a drawer slides in, a
// dialog fades in): the same place at two looks in a row.
export async function settledPoint(app, find, args = [], timeout = 60000) {
  for (let last = null; ; ) {
    const point = await app.waitFor(find, { args, timeout });
    if (last && point.x === last.x && point.y === last.y) return point;
    last = point;
    await sleep(200);
  }
}

// A click on the object's row in the Scene Hierarchy drawer, which is closed again after it.
export async function selectInTable(app, name) {
  await openDrawer(app, 'hierarchy');
  const cell = await settledPoint(app, tableRowCell, [name], TABLE_SEARCH_MS);
  await pointer(app, at(cell.x, cell.y), down, up);
  await app.waitFor((name) => document.querySelector('.fixed.bottom-2.left-2')?.innerText.includes(name), { args: [name], timeout: STILL_TIMEOUT_MS });
  await openDrawer(app, 'hierarchy');
  await app.waitFor(drawersClosed);
  return app.execute(selectedCount);
}

// The fixtures' and trusses' places in the saved show, by id.
const savedPlaces = (documentPath) =>
  new Map(JSON.parse(readFileSync(documentPath, 'utf8')).objects.map((object) => [object.id, JSON.stringify(object.position)]));

// The pixels a handle of the gizmo under the pointer lights up, at the least.
const LIT_HANDLE_PIXELS = 50;
// Points above the middle of the view tried in turn, this far apart.
const HOVER_STEP_PX = 20;
const HOVER_TRIES = 12;

// The pointer moved onto the gizmo: from the middle of the view, and as long as no handle of it
// lights up, further up (a hanging fixture's gizmo stands at its hanging point, above the middle
// of its box). Answers the point.
async function hoverGizmo(app, middle) {
  const away = await app.waitFor(emptyViewPoint);
  await sendPointer(app, at(away.x, away.y));
  await viewStill(app);
  const unlit = await app.execute(litGizmoPixels, viewPicture);
  for (let k = 0; k < HOVER_TRIES; k++) {
    const point = { x: middle.x, y: middle.y - k * HOVER_STEP_PX };
    await sendPointer(app, at(point.x, point.y));
    await viewStill(app);
    if ((await app.execute(litGizmoPixels, viewPicture)) >= unlit + LIT_HANDLE_PIXELS) return point;
  }
  throw new Error('no handle of the gizmo lit up above the middle of the view');
}

// F frames the selection, then the gizmo is dragged by real pointer moves from the point where
// one of its handles lit up (see hoverGizmo). Answers the frames drawn from the press until the
// release was handled, the number of objects the drag moved in the saved show, and how far
// above the middle of the view the handle was.
async function gizmoDrag(app, documentPath, screenshot) {
  const before = savedPlaces(documentPath);
  await keys(app, ...press('f'));
  await viewStill(app);
  const middle = await app.waitFor(viewMiddle);
  const handle = await hoverGizmo(app, middle);
  await app.screenshot(screenshot);
  const since = Date.now();
  await app.execute(() => (window.kalverinBench.released = null));
  await sendPointer(app, at(handle.x, handle.y), down, ...movesFrom(handle), up);
  await viewStill(app);
  const released = await app.execute(() => window.kalverinBench.released);
  if (!released) throw new Error('the page did not hear the release of the drag');
  const frames = (await drawnFramesSince(app, since)).filter((frame) => frame.at <= released);
  await saveShow(app);
  const after = savedPlaces(documentPath);
  const moved = [...after].filter(([id, place]) => before.has(id) && before.get(id) !== place).length;
  return { frames, moved, handleAbove: middle.y - handle.y };
}

// In the page: the middle of the Patch drawer's last channel cell, once it is drawn.
function lastChannelCell() {
  const rect = document.querySelector('[aria-label="Channel 512"]')?.getBoundingClientRect();
  return rect && rect.width > 0 ? { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 } : null;
}

// A gizmo drag (see gizmoDrag) with the Patch drawer open beside the view, once it has slid in;
// the drawer is closed after it.
async function gizmoDragWithPatchDrawer(app, documentPath, screenshot) {
  await openDrawer(app, 'patch');
  await settledPoint(app, lastChannelCell);
  const drag = await gizmoDrag(app, documentPath, screenshot);
  await openDrawer(app, 'patch');
  await app.waitFor(drawersClosed);
  return drag;
}

// A left drag from an empty corner of the view orbits the camera: the frames drawn until the
// view is still again.
async function orbit(app) {
  const from = await app.waitFor(emptyViewPoint);
  const since = Date.now();
  await sendPointer(app, at(from.x, from.y), down, ...movesFrom(from), up);
  await viewStill(app);
  return drawnFramesSince(app, since);
}

// A click on a truss in the view, and the frames drawn until the view was still again.
async function selectionClick(app) {
  const point = (await app.execute(trussPoint, false, viewPicture)) ?? (await app.execute(trussPoint, true, viewPicture));
  if (!point) throw new Error('no truss is drawn to click');
  await viewStill(app);
  const since = Date.now();
  const answer = await clickToSelect(app, point);
  if (!answer.shown) throw new Error('the click on a truss selected nothing');
  await viewStill(app);
  return drawnFramesSince(app, since);
}

// The figures of editing the rig, from a saved show once nothing is selected: the frames of each
// input; for the drags the number selected and the number the saved show says moved.
export async function editRig(app, documentPath, name) {
  await clearSelection(app);
  const click = await selectionClick(app);
  await clearSelection(app);
  const orbitFrames = await orbit(app);
  const layerSelected = await selectLayer(app, 'Rig 1');
  const layer = { selected: layerSelected, ...(await gizmoDrag(app, documentPath, `${name}-layer-framed`)) };
  await keys(app, ...press(ESCAPE));
  const one = { selected: await selectInTable(app, 'Fixture 1'), ...(await gizmoDrag(app, documentPath, `${name}-fixture-framed`)) };
  const onePatch = { selected: one.selected, ...(await gizmoDragWithPatchDrawer(app, documentPath, `${name}-fixture-patch-drawer`)) };
  await keys(app, ...press(ESCAPE));
  return { click, orbit: orbitFrames, one, onePatch, layer };
}
