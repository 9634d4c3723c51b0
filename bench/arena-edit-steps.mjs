// The inputs of the edits of arena-edits.mjs, made as a user makes them in the real web view:
// cells of the Scene table and of the selection overlay typed into, a property card filled in
// and saved, a fixture type dragged out of the library onto the view and picks on a truss with
// the X server's pointer, the Layers drawer's and the Scene drawer's controls clicked. Each
// waits until the page shows the edit made, and throws, saying what is missing, when it does not.
import { CONTROL, ENTER, keys, openDrawer, press, typeKeys } from '../tests/e2e/editor-steps.mjs';
import { at, pointer } from '../tests/e2e/fixture-show.mjs';
import { sleep, xcommand } from '../tests/e2e/harness.mjs';
import { noteInputs, toastSinceInput } from '../tests/e2e/received-input.mjs';
import { LEFT, clickOnPage, moveTo, press as pressButton, programWindow, release } from '../tests/e2e/x-input.mjs';
import { clickToSelect, trussPoint, viewPicture } from './arena-rig.mjs';
import { settledPoint, tableRowCell, viewStill } from './arena-editing.mjs';

const ESCAPE = '\uE00C';
const OVERLAY = '.fixed.bottom-2.left-2';
// A drag's pointer moves with the X server's pointer: this many, this many ms apart.
const DRAG_STEPS = 12;
const DRAG_STEP_MS = 40;
// The drag is held still over its target this long before the release.
const DRAG_SETTLE_MS = 500;
const WAIT_MS = 120000;

const click = (app, point) => pointer(app, at(point.x, point.y), { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 });
const doubleClick = (app, point) =>
  pointer(app, at(point.x, point.y), { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 });
const selectAllKeys = (app) => keys(app, { type: 'keyDown', value: CONTROL }, ...press('a'), { type: 'keyUp', value: CONTROL });

// Keys of the X server, as the focused window takes them (a number field takes WebDriver's
// typed keys as text it cannot read).
const xKeys = (...names) => xcommand('xdotool', ['key', '--clearmodifiers', ...names]);
const xType = (text) => xcommand('xdotool', ['type', '--delay', '40', '--', text]);

// Ctrl+ a key.
export const controlKeys = (app, key) => keys(app, { type: 'keyDown', value: CONTROL }, ...press(key), { type: 'keyUp', value: CONTROL });
export const escapeKey = (app) => keys(app, ...press(ESCAPE));

// Closes every open drawer by its tab.
export async function closeDrawers(app) {
  await app.execute(() => {
    for (const tab of document.querySelectorAll('[role="tab"][aria-selected="true"]')) tab.click();
  });
  await app.waitFor(() => [...document.querySelectorAll('[role="tabpanel"][aria-hidden]')].every((panel) => panel.getAttribute('aria-hidden') === 'true'));
}

// Opens the drawer unless it is open.
export async function showDrawer(app, id) {
  if (!(await app.execute((tab) => document.getElementById(`drawer-tab-${tab}`).getAttribute('aria-selected') === 'true', id))) await openDrawer(app, id);
  await app.waitFor((tab) => document.getElementById(`drawer-tab-${tab}`).getAttribute('aria-selected') === 'true', { args: [id] });
}

// In the page: the middle of an element once it lies inside the window and nothing covers it
// there, or null.
function inView(element) {
  const rect = element?.getBoundingClientRect();
  if (!rect || rect.width === 0 || rect.left < 0 || rect.top < 0 || rect.right > window.innerWidth || rect.bottom > window.innerHeight) return null;
  const point = { x: Math.round(rect.left + rect.width / 2), y: Math.round(rect.top + rect.height / 2) };
  const top = document.elementFromPoint(point.x, point.y);
  return top && (element === top || element.contains(top)) ? point : null;
}

// In the page: the cell button of that column in the Scene table's row (or the selection
// overlay's, `overlay`) of the object with that uuid.
function cellButton(uuid, label, overlay) {
  const scope = overlay ? document.querySelector('.fixed.bottom-2.left-2') : document.querySelector('[role="tabpanel"][aria-hidden="false"]');
  return scope?.querySelector(`tr[data-uuid="${uuid}"] button[aria-label="Edit ${label}"]`) ?? null;
}

// In the page: the middle of that cell button once it is in view; until then its row is
// scrolled sideways to it, as a user scrolls a wide table. `find` is cellButton, `show` inView.
function cellInView(find, show, uuid, label, overlay) {
  const button = find(uuid, label, overlay);
  const point = show(button);
  if (!point) button?.scrollIntoView({ block: 'nearest', inline: 'center' });
  return point;
}

// The uuid of the object of that name in the Scene table, the drawer open.
export async function tableRowUuid(app, name) {
  await showDrawer(app, 'hierarchy');
  await settledPoint(app, tableRowCell, [name]);
  return app.execute((key) => {
    const panel = document.querySelector('[role="tabpanel"][aria-hidden="false"]');
    return [...panel.querySelectorAll('tr[data-uuid]')].find((row) => [...row.cells].some((cell) => cell.innerText.trim() === key))?.dataset.uuid ?? null;
  }, name);
}

// The text a cell shows.
export async function cellText(app, uuid, label, overlay = false) {
  if (!overlay) await settledPoint(app, tableRowCell, [uuid]);
  return app.waitFor((find, ...args) => find(...args)?.innerText.trim() ?? null, { args: [cellButton, uuid, label, overlay], timeout: WAIT_MS });
}

// The cell's editor opened with a double click on it, as the Scene table's and the overlay's
// cells open, once the drawer has slid in and the cell is in view.
async function openCellEditor(app, uuid, label, overlay) {
  if (!overlay) {
    await showDrawer(app, 'hierarchy');
    await settledPoint(app, tableRowCell, [uuid]);
  }
  await doubleClick(app, await settledPoint(app, cellInView, [cellButton, inView, uuid, label, overlay]));
  await app.waitFor((row) => document.activeElement?.matches(`tr[data-uuid="${row}"] input, tr[data-uuid="${row}"] select`), { args: [uuid] });
}

// Waits until the cell shows `text`.
const cellShows = (app, uuid, label, text, overlay) =>
  app.waitFor((find, shown, ...args) => find(...args)?.innerText.trim() === shown, { args: [cellButton, text, uuid, label, overlay], timeout: WAIT_MS });

// A text or number typed into the cell over what it holds, then Enter. Answers the moment of the Enter.
export async function typeIntoCell(app, { uuid, label, text, overlay = false, shown = text }) {
  await openCellEditor(app, uuid, label, overlay);
  await xKeys('ctrl+a');
  await xType(text);
  const since = Date.now();
  await xKeys('Return');
  await cellShows(app, uuid, label, shown, overlay);
  return since;
}

// In the page: the focused select takes the option of that label, as a choice in its list does.
function chooseInFocusedSelect(label) {
  const select = document.activeElement;
  const option = select instanceof HTMLSelectElement ? [...select.options].find((candidate) => candidate.label.trim() === label) : null;
  if (!option) return false;
  select.value = option.value;
  select.dispatchEvent(new Event('input', { bubbles: true }));
  select.dispatchEvent(new Event('change', { bubbles: true }));
  return true;
}

// A choice in the cell's list. Answers the moment of the choice.
export async function chooseInCell(app, { uuid, label, choice, overlay = false }) {
  await openCellEditor(app, uuid, label, overlay);
  const since = Date.now();
  if (!(await app.execute(chooseInFocusedSelect, choice))) throw new Error(`the ${label} cell offers no "${choice}"`);
  await cellShows(app, uuid, label, choice, overlay);
  return since;
}

// In the page: the selection overlay's rows of that kind unfolded (a long list may have been
// folded), then the middle of its column head of that label.
function overlayColumnHead(kind, label) {
  const overlay = document.querySelector('.fixed.bottom-2.left-2');
  const fold = [...(overlay?.querySelectorAll('button[aria-expanded]') ?? [])].find((button) => button.innerText.trim().startsWith(`${kind} (`));
  if (fold?.getAttribute('aria-expanded') === 'false') fold.click();
  const head = [...(overlay?.querySelectorAll('th button') ?? [])].find((button) => button.innerText.trim() === label);
  const rect = head?.getBoundingClientRect();
  return rect && rect.width > 0 ? { x: Math.round(rect.left + rect.width / 2), y: Math.round(rect.top + rect.height / 2) } : null;
}

// The overlay's bulk edit of a column over every selected object of a kind: a click on its
// head, then the value typed (and Enter) or chosen in the bar. Answers the moment of the
// Enter or choice; waits until `shows(app)` holds.
export async function bulkEdit(app, { kind, label, text, choice, shows }) {
  await click(app, await app.waitFor(overlayColumnHead, { args: [kind, label], timeout: WAIT_MS }));
  await app.waitFor((overlay) => document.activeElement?.closest(overlay) && document.activeElement.matches('input, select'), { args: [OVERLAY] });
  let since;
  if (choice === undefined) {
    await typeKeys(app, text);
    since = Date.now();
    await keys(app, ...press(ENTER));
  } else {
    since = Date.now();
    if (!(await app.execute(chooseInFocusedSelect, choice))) throw new Error(`the bulk edit of ${label} offers no "${choice}"`);
  }
  await shows(app);
  return since;
}

// In the page: the middle of the property card's name field, once the card is open.
function cardNameField() {
  const field = document.querySelector('input[placeholder="Object name"]');
  const rect = field?.getBoundingClientRect();
  return rect && rect.width > 0 ? { x: Math.round(rect.left + rect.width / 2), y: Math.round(rect.top + rect.height / 2) } : null;
}

function saveCard() {
  const save = [...(document.querySelector('dialog[open]')?.querySelectorAll('button') ?? [])].find((button) => button.innerText.trim() === 'Save Changes');
  if (!save || save.disabled) return false;
  save.click();
  return true;
}

// Object Properties from the view's context menu (`openCard`), the name typed over, Save
// Changes. Answers the moment of the click on Save Changes, once the card has closed.
export async function renameInCard(app, openCard, name) {
  await openCard();
  await click(app, await app.waitFor(cardNameField, { timeout: WAIT_MS }));
  await selectAllKeys(app);
  await typeKeys(app, name);
  await app.waitFor((wanted) => document.querySelector('input[placeholder="Object name"]')?.value === wanted, { args: [name] });
  const since = Date.now();
  if (!(await app.execute(saveCard))) throw new Error('the card offers no enabled Save Changes');
  await app.waitFor(() => !document.querySelector('input[placeholder="Object name"]'), { timeout: WAIT_MS });
  await app.waitFor((overlay, wanted) => document.querySelector(overlay)?.innerText.includes(wanted), { args: [OVERLAY, name], timeout: WAIT_MS }).catch(async () => {
    const reads = await app.execute((overlay) => document.querySelector(overlay)?.innerText.replace(/\s+/g, ' ') ?? 'nothing', OVERLAY);
    throw new Error(`the selection does not read "${name}" after the card's save, it reads: ${reads}`);
  });
  return since;
}

// In the page: the Library drawer's fixture library unfolded down to the first mode of its
// first fixture type, and that mode's middle.
function firstLibraryMode() {
  const maker = document.querySelector('.library-browser details');
  if (!maker) return null;
  maker.open = true;
  const type = maker.querySelector('details');
  if (!type) return null;
  type.open = true;
  const mode = type.querySelector('button[draggable="true"]');
  const rect = mode?.getBoundingClientRect();
  return rect && rect.width > 0 ? { x: Math.round(rect.left + rect.width / 2), y: Math.round(rect.top + rect.height / 2), name: `${maker.querySelector('summary').innerText.replace(/\s*\(\d+\)\s*$/, '').trim()} ${type.querySelector('summary').innerText.replace(/\s*\(\d+m\)\s*$/, '').trim()}` } : null;
}

// In the page: the middle of the part of the 3D view the open drawer leaves free.
function freeViewMiddle() {
  const canvas = document.querySelector('canvas[aria-label^="3D scene"]');
  const rect = canvas.getBoundingClientRect();
  const panel = document.querySelector('[role="tabpanel"][aria-hidden="false"]')?.getBoundingClientRect();
  let [left, right] = [rect.left, rect.right];
  if (panel && panel.left > (rect.left + rect.right) / 2) right = Math.min(right, panel.left);
  else if (panel) left = Math.max(left, panel.right);
  const point = { x: Math.round((left + right) / 2), y: Math.round(rect.top + rect.height / 2) };
  return document.elementFromPoint(point.x, point.y) === canvas ? point : null;
}

// The first fixture type of the Library drawer dragged onto the free middle of the view with
// the X server's pointer, as a user drags it. Answers the moment of the release and the name
// the new fixture takes (its maker and type), once the page says it was placed.
export async function dropFixtureType(app) {
  await showDrawer(app, 'library');
  const from = await settledPoint(app, firstLibraryMode, [], WAIT_MS);
  const to = await settledPoint(app, freeViewMiddle);
  const window = await programWindow(app);
  await noteInputs(app);
  await moveTo(window, from);
  await pressButton(LEFT);
  for (let k = 1; k <= DRAG_STEPS; k++) {
    await moveTo(window, { x: from.x + ((to.x - from.x) * k) / DRAG_STEPS, y: from.y + ((to.y - from.y) * k) / DRAG_STEPS });
    await sleep(DRAG_STEP_MS);
  }
  // The view has taken the drag (the window system's drop asks it first) once it is dimmed.
  await app.waitFor(() => document.querySelector('canvas[aria-label^="3D scene"]').style.opacity === '0.7');
  await moveTo(window, { x: to.x + 1, y: to.y });
  await sleep(DRAG_SETTLE_MS);
  const since = Date.now();
  await release(LEFT);
  await toastSinceInput(app, 'placed (').catch(async () => {
    throw new Error(`no fixture was placed (the page showed: ${(await app.execute(() => window.kalverinInput?.toasts ?? [])).join(' | ') || 'no toast'})`);
  });
  return { since, name: from.name };
}

// A click on a truss in the view, F to frame it, and Escape to let go of it: the truss then
// lies across the middle of the view.
export async function frameATruss(app) {
  const point = (await app.execute(trussPoint, false, viewPicture)) ?? (await app.execute(trussPoint, true, viewPicture));
  if (!point) throw new Error('no truss is drawn to click');
  const answer = await clickToSelect(app, point);
  if (!answer.shown) throw new Error('the click on a truss selected nothing');
  await keys(app, ...press('f'));
  await viewStill(app);
  await escapeKey(app);
  await app.waitFor(() => !window.kalverinBench.selected());
  await viewStill(app);
}

// In the page: the ends of the run of truss-grey pixels (with gaps of at most a few pixels)
// along the row through the middle of the view, in page points, or null.
function trussAcrossTheMiddle(picture) {
  const source = document.querySelector('canvas[aria-label^="3D scene"]');
  const image = picture();
  const { data, width, height } = image;
  const y = Math.floor(height / 2);
  const grey = (x) => {
    const i = (y * width + x) * 4;
    return data[i] >= 140 && Math.abs(data[i] - data[i + 1]) <= 12 && Math.abs(data[i + 1] - data[i + 2]) <= 12;
  };
  const GAP = 6;
  let [from, to] = [Math.floor(width / 2), Math.floor(width / 2)];
  const reach = (x, step) => {
    for (let k = 1; k <= GAP; k++) if (x + step * k >= 0 && x + step * k < width && grey(x + step * k)) return x + step * k;
    return null;
  };
  if (!grey(from)) return null;
  for (let next = reach(from, -1); next !== null; next = reach(from, -1)) from = next;
  for (let next = reach(to, 1); next !== null; next = reach(to, 1)) to = next;
  const rect = source.getBoundingClientRect();
  const page = (x) => Math.round(rect.left + (x * rect.width) / width);
  return { y: Math.round(rect.top + (y * rect.height) / height), from: page(from), to: page(to) };
}

// The truss across the middle of the view: points on it at these shares of its run.
export async function pointsOnTheTruss(app, ...shares) {
  const run = await app.execute(trussAcrossTheMiddle, viewPicture);
  if (!run || run.to - run.from < 20) throw new Error('no truss lies across the middle of the view');
  return shares.map((share) => ({ x: Math.round(run.from + (run.to - run.from) * share), y: run.y }));
}

// A click on the view with the X server's pointer.
export async function clickTheView(app, point) {
  await clickOnPage(app, await programWindow(app), point);
}

// In the page: the Layers drawer's row of the layer of that name.
function layerRow(name) {
  return [...document.querySelectorAll('[data-testid="layers-list"] li')].find((row) => row.innerText.split('\n').some((line) => line.trim() === name)) ?? null;
}

// The layer's row in the Layers drawer, the drawer open.
async function openLayerRow(app, name) {
  await showDrawer(app, 'layers');
  await app.waitFor((row, layer) => row(layer), { args: [layerRow, name], timeout: WAIT_MS });
}

// A click on the layer's button of that label (its eye). Answers the moment of the click.
export async function clickLayerButton(app, layer, label, after) {
  await openLayerRow(app, layer);
  const point = await settledPoint(app, (row, show, name, wanted) => show(row(name)?.querySelector(`button[aria-label="${wanted}"]`)), [layerRow, inView, layer, label]);
  const since = Date.now();
  await click(app, point);
  await app.waitFor((row, name, wanted) => row(name)?.querySelector(`button[aria-label="${wanted}"]`), { args: [layerRow, layer, after], timeout: WAIT_MS });
  return since;
}

// The layer's colour, as its field holds it.
export async function layerColour(app, layer) {
  await openLayerRow(app, layer);
  return app.execute((row, name) => row(name).querySelector('input[type="color"]').value, layerRow, layer);
}

// A colour chosen for the layer in its colour field (the colour chooser is the desktop's own
// window, so the field is given the colour as the chooser gives it). Answers the moment of the change.
export async function chooseLayerColour(app, layer, colour) {
  await openLayerRow(app, layer);
  const since = Date.now();
  await app.execute(
    (row, name, value) => {
      const field = row(name).querySelector('input[type="color"]');
      field.value = value;
      field.dispatchEvent(new Event('input', { bubbles: true }));
      field.dispatchEvent(new Event('change', { bubbles: true }));
    },
    layerRow,
    layer,
    colour
  );
  return since;
}

// In the page: the Scene drawer's setup list, as it reads.
const setupNames = () => [...(document.querySelector('select[aria-label="Table setup"]')?.options ?? [])].map((option) => option.innerText.trim());

// The Scene drawer's "+" (Save current Setup), a name typed, Enter. Answers the moment of the Enter.
export async function saveTableSetup(app, name) {
  await showDrawer(app, 'hierarchy');
  await app.waitFor(() => {
    const plus = document.querySelector('button[title="Save current Setup"]');
    plus?.click();
    return Boolean(plus);
  });
  await app.waitFor(() => document.activeElement?.matches('dialog[open] input'));
  await typeKeys(app, name);
  const since = Date.now();
  await keys(app, ...press(ENTER));
  await app.waitFor((names, wanted) => names().includes(wanted), { args: [setupNames, name], timeout: WAIT_MS });
  return since;
}

// Manage Setups (⋯), the setup's Delete, and the dialog closed. Answers the moment of the Delete.
export async function deleteTableSetup(app, name) {
  await showDrawer(app, 'hierarchy');
  await app.execute(() => document.querySelector('button[title="Manage Setups"]').click());
  const recall = `button[title="Recall — ${name}"]`;
  await app.waitFor((selector) => document.querySelector(`dialog[open] ${selector}`), { args: [recall] });
  const since = Date.now();
  await app.execute((selector) => document.querySelector(`dialog[open] ${selector}`).parentElement.querySelector('button[title="Delete"]').click(), recall);
  await app.waitFor((names, wanted) => !names().includes(wanted), { args: [setupNames, name], timeout: WAIT_MS });
  await escapeKey(app);
  await app.waitFor(() => !document.querySelector('dialog[open]'));
  return since;
}

// On the home page: the fixture library opened and refreshed, so that it lists the fixture
// types the data folder holds (which the fixture drop drags from), then closed again.
export async function refreshFixtureLibrary(app) {
  await app.navigate('/');
  await app.waitFor(() => {
    document.querySelector('button[aria-label="Open fixture library"]')?.click();
    return [...document.querySelectorAll('button')].some((button) => button.innerText.trim() === 'Refresh local library');
  }, { timeout: WAIT_MS });
  // Refresh answers once the library has been read.
  await noteInputs(app);
  await app.waitFor(() => {
    const refresh = [...document.querySelectorAll('button')].find((button) => button.innerText.trim() === 'Refresh local library');
    if (refresh?.disabled !== false) return false;
    refresh.click();
    return true;
  });
  await toastSinceInput(app, 'Library sync complete');
  await escapeKey(app);
}
