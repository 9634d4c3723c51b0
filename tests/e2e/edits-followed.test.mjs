// Every view of the show follows an edit at once: the selection box in the first frame drawn
// after it, the selection after an undo of a copy, the setup pickers after a rename.
import assert from 'node:assert/strict';

import { aidColourOf, fixtureBodyOf, pixelsDrawn } from './drawn-pixels.mjs';
import { click } from './element-clicks.mjs';
import {
  clickFirstLine,
  DELETE,
  drawersClosed,
  ENTER,
  ESCAPE,
  keys,
  openDrawer,
  press,
  row,
  savedObjects,
  showsText,
  typeKeys,
  withControl
} from './editor-steps.mjs';
import { openFixtureShow, waitForSelected } from './fixture-show.mjs';
import { appTest } from './harness.mjs';
import { fill } from './page-controls.mjs';

const FIXTURE = 'Robe MMX Blade';
const PLACES = { id: 'places', name: 'Places', visibleColumnIds: ['mvrName', 'positionX'], sort: [], filters: {} };
// The new Pos X, in metres: the fixture moves across the view, well within it.
const NEW_X = '2';
// The fixture's row in the Scene drawer (the selection overlay has one too).
const TABLE_ROW = `[role="tabpanel"] ${row('spot')}`;

// Page function: from the first `arming` event ({type, key}) on, waits for the first task that
// draws the 3D view, and at its end reads the frame it drew into window.firstDrawnFrame (see
// pixelsDrawn), with the number of tasks that had drawn the view by then.
function watchFirstDrawnFrame(arming, pixelsDrawn, ...kinds) {
  const context = document.querySelector('canvas[aria-label^="3D scene"]').getContext('webgl2');
  const watch = (window.firstDrawnFrame = { armed: false, drawingTasks: 0, pixels: null });
  const calls = ['drawElements', 'drawArrays', 'drawElementsInstanced', 'drawArraysInstanced'];
  let drawing = false;
  for (const name of calls) {
    const draw = context[name];
    context[name] = function (...args) {
      if (watch.armed && !drawing) {
        // One drawing runs its calls without a pause: it ends before the next microtask.
        drawing = true;
        queueMicrotask(() => (drawing = false));
        watch.drawingTasks += 1;
        if (watch.drawingTasks === 1)
          setTimeout(() => {
            watch.pixels = pixelsDrawn(null, ...kinds);
            watch.tasksByThen = watch.drawingTasks;
            for (const call of calls) delete context[call];
          });
      }
      return draw.apply(this, args);
    };
  }
  const arm = (event) => {
    if (arming.key && event.key !== arming.key) return;
    watch.armed = true;
    window.removeEventListener(arming.type, arm, true);
  };
  window.addEventListener(arming.type, arm, true);
  return true;
}

// Page function: from now on the page keeps each error it shows (an error toast, an uncaught
// error) in window.shownErrors.
function noteShownErrors() {
  window.shownErrors = [];
  const region = document.querySelector('[aria-label="Notifications"]');
  new MutationObserver(() => {
    for (const toast of region.querySelectorAll('.error-fade-red')) {
      const text = toast.textContent.trim();
      if (!window.shownErrors.includes(text)) window.shownErrors.push(text);
    }
  }).observe(region, { childList: true, subtree: true, characterData: true });
  window.addEventListener('error', (event) => window.shownErrors.push(String(event.message)));
  window.addEventListener('unhandledrejection', (event) => window.shownErrors.push(String(event.reason?.message ?? event.reason)));
  return true;
}

async function assertNoErrorShown(app) {
  assert.deepEqual(await app.execute(() => window.shownErrors), []);
}

// The fixture selected in the Scene table, whose setup shows its Pos X.
async function selectInTheTable(app) {
  await openDrawer(app, 'hierarchy');
  await app.waitFor(fill, { args: ['select[aria-label="Table setup"]', PLACES.id] });
  await click(app, `${TABLE_ROW} td:first-child`);
  await waitForSelected(app, FIXTURE);
}

// A new Pos X typed into the fixture's cell, opened with Enter once a click has given it the
// focus (a double-click's two clicks may arrive too far apart on a loaded machine); Enter commits it.
async function typeInTheTableCell(app) {
  await click(app, `${TABLE_ROW} button[aria-label="Edit Pos X"]`);
  await app.waitFor(() => document.activeElement?.ariaLabel === 'Edit Pos X');
  await keys(app, ...press(ENTER));
  await app.waitFor(() => document.activeElement?.matches('input[type="number"]'));
  await withControl(app, 'a');
  await typeKeys(app, NEW_X);
  return { arming: { type: 'keydown', key: 'Enter' }, commit: () => keys(app, ...press(ENTER)) };
}

// The fixture's card opened by its row's Edit, and a new Position X typed there; "Save
// Changes" commits it.
async function typeInTheCard(app) {
  await click(app, `${TABLE_ROW} td:last-child button`);
  await showsText(app, 'Fixture Properties');
  await click(app, 'input[aria-label="Position X"]');
  await withControl(app, 'a');
  await typeKeys(app, NEW_X);
  // The button ends the card, below the fold: scrolled to as a user would.
  await app.execute(() => {
    const button = [...document.querySelectorAll('button')].find((candidate) => candidate.innerText.trim() === 'Save Changes');
    button.id = 'save-changes';
    button.scrollIntoView({ block: 'center' });
    return true;
  });
  return { arming: { type: 'click' }, commit: () => click(app, '#save-changes') };
}

const edits = [
  { way: 'its Scene-table cell', prepare: typeInTheTableCell },
  { way: 'its property card', prepare: typeInTheCard }
];

for (const { way, prepare } of edits) {
  appTest(`a fixture given a new Pos X in ${way} has the selection box around its new place in the first frame drawn`, async (app) => {
    await openFixtureShow(app, { tableSetups: [PLACES] });
    await app.execute(noteShownErrors);
    await selectInTheTable(app);
    const { arming, commit } = await prepare(app);
    // The view has drawn the selection: the box is around the fixture.
    const before = await app.waitFor(
      (pixelsDrawn, ...kinds) => {
        const pixels = pixelsDrawn(null, ...kinds);
        return pixels.orange?.count > 20 && pixels.body?.count > 100 && pixels;
      },
      { args: [pixelsDrawn, aidColourOf, fixtureBodyOf] }
    );
    await app.execute(watchFirstDrawnFrame, arming, pixelsDrawn, aidColourOf, fixtureBodyOf);
    await commit();
    const frame = await app.waitFor(() => window.firstDrawnFrame.pixels && window.firstDrawnFrame);
    // The view as it stands, without the drawer over it.
    await openDrawer(app, 'hierarchy');
    await app.waitFor(drawersClosed);
    await app.screenshot(`edits-followed-${way}`);
    await assertNoErrorShown(app);

    assert.equal(frame.tasksByThen, 1, 'the frame read is the first one drawn after the edit');
    const { body, orange } = frame.pixels;
    const moved = body.x - before.body.x;
    const seen = `before: ${JSON.stringify(before)}; first frame: ${JSON.stringify(frame.pixels)}`;
    assert.ok(Math.abs(moved) > 30, `the fixture moved across the view in the first frame (${seen})`);
    assert.ok(orange?.count > 20, `the first frame shows the selection box (${seen})`);
    const boxMoved = orange.x - before.orange.x;
    assert.ok(Math.abs(boxMoved - moved) < Math.abs(moved) / 4, `the box moved ${boxMoved} px with the fixture's ${moved} px (${seen})`);
  });
}

// Page function: what shows a selection: the selection overlay's text, the copy's name on the
// page, and the orange pixels of the view's selection box.
const selectionShown = (pixelsDrawn, aidColourOf) => ({
  overlay: document.querySelector('.fixed.bottom-2.left-2')?.innerText ?? null,
  copy: document.body.innerText.includes('_copy'),
  box: pixelsDrawn(null, aidColourOf).orange ?? null
});

appTest('after Ctrl+D and Ctrl+Z nothing is selected, and Delete then deletes nothing', async (app) => {
  const documentPath = await openFixtureShow(app, { tableSetups: [PLACES] });
  await app.execute(noteShownErrors);
  await selectInTheTable(app);
  await openDrawer(app, 'hierarchy');
  await app.waitFor(drawersClosed);

  await withControl(app, 'd');
  await waitForSelected(app, `${FIXTURE}_copy`);
  await withControl(app, 'z');
  // Neither the selection overlay, nor the copy's name, nor the view's selection box is left.
  await app
    .waitFor((shownOf, ...args) => Object.values(shownOf(...args)).every((value) => !value), { args: [selectionShown, pixelsDrawn, aidColourOf], timeout: 5000 })
    .catch(() => null);
  const shown = await app.execute(selectionShown, pixelsDrawn, aidColourOf);
  await app.screenshot('edits-followed-copy-undone');
  assert.deepEqual(shown, { overlay: null, copy: false, box: null });

  await keys(app, ...press(DELETE));
  const saved = await savedObjects(app, documentPath);
  assert.deepEqual(Object.values(saved).map((object) => object.name), ['Main Layer', FIXTURE]);
  await assertNoErrorShown(app);
});

// Page function: the names the Scene drawer's setup picker and the open block's picker list.
const pickedNames = () => ({
  drawer: [...document.querySelector('select[aria-label="Table setup"]').options].map((option) => option.text.trim()),
  block: [...document.querySelectorAll('[data-page-id] li button')].map((button) => button.innerText.trim())
});

appTest('a renamed table setup has its new name in the Scene drawer\'s picker and in an open Scene Table block\'s picker', async (app) => {
  await openFixtureShow(app);
  await app.execute(noteShownErrors);

  // The Scene drawer's setup saved as "Patch Sheet".
  await openDrawer(app, 'hierarchy');
  await click(app, 'button[title="Save current Setup"]');
  await app.waitFor(() => document.activeElement?.placeholder === 'e.g. Patch Sheet');
  await typeKeys(app, 'Patch Sheet');
  await keys(app, ...press(ENTER));
  await showsText(app, 'Table Setup saved');

  // A Scene Table block on the technical file's page, its picker open.
  await openDrawer(app, 'technical-file');
  await app.waitFor(() => document.body.innerText.includes('Click "+ Add Block" to add content'));
  await clickFirstLine(app, '+ Add Block');
  await clickFirstLine(app, 'Scene Table');
  await clickFirstLine(app, 'Configure table setup', '[data-page-id]');
  await app.waitFor(() => document.querySelector('[data-page-id]')?.innerText.includes('Select Table Setup'));
  assert.deepEqual((await app.execute(pickedNames)).block, ['Patch Sheet']);

  // Renamed in the Scene drawer's list of setups.
  await openDrawer(app, 'hierarchy');
  await click(app, 'button[title="Manage Setups"]');
  await showsText(app, 'Manage Table Setups');
  await click(app, 'button[title="Rename"]');
  await app.waitFor(() => document.activeElement?.value === 'Patch Sheet');
  await withControl(app, 'a');
  await typeKeys(app, 'Front Truss');
  await click(app, 'button[title="Confirm rename"]');
  await app.waitFor(() => document.querySelector('button[title="Recall — Front Truss"]'));
  await app.screenshot('edits-followed-setup-renamed');
  await keys(app, ...press(ESCAPE));
  await app.waitFor(() => !document.body.innerText.includes('Manage Table Setups'));
  const { drawer } = await app.execute(pickedNames);

  // The block's picker, open all along, seen again.
  await openDrawer(app, 'technical-file');
  await app.waitFor(() => document.getElementById('drawer-tab-technical-file').getAttribute('aria-selected') === 'true');
  const { block } = await app.execute(pickedNames);
  await app.screenshot('edits-followed-block-picker');
  assert.deepEqual({ drawer, block }, { drawer: ['— Default (all objects) —', 'Front Truss'], block: ['Front Truss'] });
  await assertNoErrorShown(app);
});
