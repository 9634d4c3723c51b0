// Edits of a saved arena rig as a user makes them, each then taken back, in the real web view:
// for each, the frames drawn from the input until the view was still again (see
// page-frames.mjs). An edit the history holds is taken back with Ctrl+Z, another with the input
// that reverses it. The edits that take a selection are made on one fixture (picked in the
// scene table) and on a whole layer (Select → By Layer); the view's context menu, the picks on a
// truss and the drag of a fixture type onto the view are made with the X server's pointer (see
// arena-edit-steps.mjs).
import { chooseToolbarAction, keys, openDrawer, press } from '../tests/e2e/editor-steps.mjs';
import { chooseFromViewMenu, selectInTable, selectLayer, viewStill } from './arena-editing.mjs';
import {
  bulkEdit,
  cellText,
  chooseInCell,
  chooseLayerColour,
  clickLayerButton,
  clickTheView,
  closeDrawers,
  controlKeys,
  deleteTableSetup,
  dropFixtureType,
  escapeKey,
  frameATruss,
  layerColour,
  pointsOnTheTruss,
  renameInCard,
  saveTableSetup,
  tableRowUuid,
  typeIntoCell
} from './arena-edit-steps.mjs';
import { LAYERS, TRUSSES, clearSelection } from './arena-rig.mjs';
import { drawnFramesSince } from './page-frames.mjs';

const DELETE = '\uE017';
const LAYER_NAME = 'Rig 1';
const OTHER_LAYER = 'Rig 2';
const OVERLAY = '.fixed.bottom-2.left-2';
// The toasts of a truss pick that distributed nothing.
const PICK_FAILURES = ['No truss chord under the cursor', 'Selection changed', 'locked layer', 'has no rig rails'];

// In the page: a click on the Scene Properties drawer's colour source of that value.
function chooseColourSource(value) {
  document.querySelector(`input[name="colorSource"][value="${value}"]`).click();
}

// An input made from a still view: answers its moment (ms since the epoch), from which the
// edit's frames are read.
async function fromStill(app, input) {
  await viewStill(app);
  const since = Date.now();
  await input();
  return since;
}

async function colourSource(app, value) {
  await openDrawer(app, 'properties');
  await app.waitFor((value) => document.querySelector(`input[name="colorSource"][value="${value}"]`), { args: [value] });
  return fromStill(app, () => app.execute(chooseColourSource, value));
}

const fromMenu = (app, path) => fromStill(app, () => chooseFromViewMenu(app, path));
const fromToolbar = (app, group, action) => fromStill(app, () => chooseToolbarAction(app, group, action));
const pressed = (app, ...actions) => fromStill(app, () => keys(app, ...actions));
const pressedWithControl = (app, key) => fromStill(app, () => controlKeys(app, key));

// In the page: the uuid of the selection overlay's first row.
const overlayRowUuid = (overlay) => document.querySelector(`${overlay} tr[data-uuid]`)?.dataset.uuid ?? null;
const firstOverlayRow = (app) => app.waitFor(overlayRowUuid, { args: [OVERLAY] });

// Waits until every row of the overlay drawn shows `text` in the column of that label.
const overlayColumnReads = (app, label, test) =>
  app.waitFor(
    (overlay, heading, wanted) => {
      const table = document.querySelector(`${overlay} table`);
      const column = [...(table?.querySelectorAll('th') ?? [])].findIndex((th) => th.innerText.trim() === heading);
      const rows = [...(table?.querySelectorAll('tr[data-uuid]') ?? [])];
      return column >= 0 && rows.length > 0 && rows.every((row) => row.cells[column].innerText.trim().startsWith(wanted));
    },
    { args: [OVERLAY, label, test], timeout: 120000 }
  );

// The toasts the page showed since its last checked input, without their buttons' texts.
const toastsSince = (app) => app.execute(() => (window.kalverinInput?.toasts ?? []).map((toast) => toast.replace(/\s*Close$/, '')));

// Why an edit could not be made, in a line.
const reason = (error) => String(error.message ?? error).split('\n')[0].slice(0, 240);

// A truss framed across the middle of the view (see frameATruss), and the points at these
// shares of it, kept for the picks.
const trussPicks = (...shares) => async (app, state) => {
  await frameATruss(app);
  state.points = await pointsOnTheTruss(app, ...shares);
};

// The failure a truss pick's toasts tell, if any.
async function pickFailure(app) {
  const toasts = await toastsSince(app);
  return toasts.find((toast) => PICK_FAILURES.some((text) => toast.includes(text))) ?? null;
}

// The context menu's Distribute on Truss → `mode`, then a click at each of the points kept by
// trussPicks: answers the moment of the last one, which distributes. A pick the page answers
// with a failure's toast fails the edit; one that finds the span too short leaves nothing to
// take back.
async function distribute(app, state, mode) {
  await fromMenu(app, ['Distribute on Truss', mode]);
  await app.waitFor((menu) => !document.querySelector(menu), { args: ['div.fixed[role="menu"]'] });
  let since = 0;
  for (const point of state.points) {
    since = Date.now();
    await clickTheView(app, point);
    await viewStill(app, since);
    const failure = await pickFailure(app);
    if (failure) throw new Error(`the pick at ${point.x},${point.y} distributed nothing: ${failure}`);
  }
  const tooShort = (await toastsSince(app)).find((toast) => toast.includes('Span too short'));
  if (tooShort) state.nothingToUndo = tooShort;
  return since;
}

// Ctrl+Z: the history takes the edit back.
const CTRL_Z = { how: 'Ctrl+Z', make: (app) => pressedWithControl(app, 'z') };
const reverse = (how, make) => ({ how, make });

// What an edit is made on: how it is chosen, answering the number of objects the edit changes.
const chosen = (how, choose) => ({ how, choose });
const given = (how, count) => ({ how, choose: async () => count });

// Each edit: what it is, what it is made on (by the rig's `fixtures`), the input (answering
// the moment from which its frames are read, ms since the epoch) and the way back. `prepare`
// runs before anything is chosen; `state` carries what an edit hands its way back. The group
// comes last, as a grouped fixture is selected with its group.
function editsFor(fixtures) {
  const ONE = chosen('Fixture 1 (scene table)', (app) => selectInTable(app, 'Fixture 1'));
  const LAYER = chosen(`${LAYER_NAME} (Select → By Layer)`, (app) => selectLayer(app, LAYER_NAME));
  const ROW = given("Fixture 1's Scene table row", 1);
  const LAYER_OBJECTS = given(`${LAYER_NAME}'s fixtures (Layers drawer)`, Math.ceil(fixtures / LAYERS));
  const BOTH = [ONE, LAYER];
  // `shown`: the text the cell then shows (a length with two decimals).
  const typeInRow = (label, text, shown = text) => async (app, state) => {
    state.uuid ??= await tableRowUuid(app, 'Fixture 1');
    state.before ??= await cellText(app, state.uuid, label);
    return typeIntoCell(app, { uuid: state.uuid, label, text: text ?? state.before, shown: shown ?? state.before });
  };
  const retypedInRow = (label) => reverse(`the old ${label} typed back`, typeInRow(label));
  const inOverlay = (single, bulk) => async (app, state, on) => (on === ONE ? single(app, await firstOverlayRow(app), state) : bulk(app, state));
  const openCard = (app) => chooseFromViewMenu(app, ['Object Properties']);
  return [
    { what: 'Assign to Focus Point → None', on: BOTH, make: (app) => fromMenu(app, ['Assign to Focus Point', '— None —']), undo: null },
    {
      what: 'Attach to Truss → Truss 1',
      on: BOTH,
      make: (app) => fromMenu(app, ['Attach to Truss', 'Truss 1']),
      undo: reverse('Detach from Truss', (app) => fromMenu(app, ['Detach from Truss']))
    },
    { what: 'Align → Align Left', on: BOTH, make: (app) => fromToolbar(app, 'Align', 'Align Left'), undo: CTRL_Z },
    {
      what: 'colour source → class',
      on: [given('every object (Scene Properties drawer)', fixtures + TRUSSES)],
      make: (app) => colourSource(app, 'class'),
      undo: reverse('colour source → layer', (app) => colourSource(app, 'layer'))
    },
    { what: 'Name cell typed', on: [ROW], make: typeInRow('Name', 'Fixture 1 renamed'), undo: retypedInRow('Name') },
    { what: 'Pos X cell typed', on: [ROW], make: typeInRow('Pos X', '-19.5', '-19.50'), undo: retypedInRow('Pos X') },
    {
      what: 'Name cell of the selection overlay (one typed, a layer bulk "Bulk 1+")',
      on: BOTH,
      make: inOverlay(
        (app, uuid) => typeIntoCell(app, { uuid, label: 'Name', text: 'Fixture 1 renamed', overlay: true }),
        (app) => bulkEdit(app, { kind: 'Fixture', label: 'Name', text: 'Bulk 1+', shows: () => overlayColumnReads(app, 'Name', 'Bulk ') })
      ),
      undo: CTRL_Z
    },
    {
      what: `Layer cell of the selection overlay → ${OTHER_LAYER} (one chosen, a layer bulk)`,
      on: BOTH,
      make: inOverlay(
        (app, uuid) => chooseInCell(app, { uuid, label: 'Layer', choice: OTHER_LAYER, overlay: true }),
        (app) => bulkEdit(app, { kind: 'Fixture', label: 'Layer', choice: OTHER_LAYER, shows: () => overlayColumnReads(app, 'Layer', OTHER_LAYER) })
      ),
      undo: CTRL_Z
    },
    {
      what: 'property card: name typed, Save Changes',
      on: [ONE],
      make: (app) => renameInCard(app, () => openCard(app), 'Fixture 1 card'),
      undo: reverse('the card saved with the old name', (app) => renameInCard(app, () => openCard(app), 'Fixture 1'))
    },
    {
      what: 'fixture type dragged from the Library drawer onto the view',
      on: [given('a new fixture', 1)],
      make: async (app, state) => {
        const { since, name } = await dropFixtureType(app);
        state.name = name;
        return since;
      },
      undo: reverse('Delete (picked in the scene table)', async (app, state) => {
        await closeDrawers(app);
        await selectInTable(app, state.name);
        return pressed(app, ...press(DELETE));
      })
    },
    {
      what: 'Distribute on Truss → Full Length (a pick on the truss)',
      on: BOTH,
      prepare: trussPicks(0.5),
      make: (app, state) => distribute(app, state, 'Full Length'),
      undo: CTRL_Z
    },
    {
      what: 'Distribute on Truss → Between Two Points (two picks on the truss)',
      on: BOTH,
      prepare: trussPicks(0.25, 0.75),
      make: (app, state) => distribute(app, state, 'Between Two Points'),
      undo: CTRL_Z
    },
    {
      what: 'table setup saved (Scene drawer "+")',
      on: [given('no object', 0)],
      make: (app) => saveTableSetup(app, 'Bench Setup'),
      undo: reverse('deleted in Manage Setups', (app) => deleteTableSetup(app, 'Bench Setup'))
    },
    {
      what: `layer colour of ${LAYER_NAME}`,
      on: [LAYER_OBJECTS],
      make: async (app, state) => {
        state.colour = await layerColour(app, LAYER_NAME);
        return chooseLayerColour(app, LAYER_NAME, state.colour === '#ff7f00' ? '#00ff7f' : '#ff7f00');
      },
      undo: reverse('the old colour chosen', (app, state) => chooseLayerColour(app, LAYER_NAME, state.colour))
    },
    {
      what: `Hide layer ${LAYER_NAME}`,
      on: [LAYER_OBJECTS],
      make: (app) => clickLayerButton(app, LAYER_NAME, 'Hide layer', 'Show layer'),
      undo: reverse('Show layer', (app) => clickLayerButton(app, LAYER_NAME, 'Show layer', 'Hide layer'))
    },
    { what: 'Delete', on: BOTH, make: (app) => pressed(app, ...press(DELETE)), undo: CTRL_Z },
    { what: 'Duplicate (Ctrl+D)', on: BOTH, make: (app) => pressedWithControl(app, 'd'), undo: CTRL_Z },
    {
      what: 'Add to Group → New Group…',
      on: BOTH,
      make: (app) => fromMenu(app, ['Add to Group', 'New Group…']),
      undo: CTRL_Z
    }
  ];
}

// The frames of an edit and of the way back, with the number of objects the edit changes.
async function editAndUndo(app, edit, on) {
  const state = {};
  await edit.prepare?.(app, state);
  const objects = await on.choose(app);
  const since = await edit.make(app, state, on);
  await viewStill(app, since);
  const row = { objects, frames: await drawnFramesSince(app, since), note: state.nothingToUndo };
  if (!edit.undo || state.nothingToUndo) return row;
  try {
    const undoSince = await edit.undo.make(app, state);
    await viewStill(app, undoSince);
    return { ...row, undoHow: edit.undo.how, undone: await drawnFramesSince(app, undoSince) };
  } catch (error) {
    return { ...row, undoHow: edit.undo.how, undoFailed: reason(error) };
  }
}

// ARENA_EDITS, if set, names the edits made: those whose text holds one of its comma-separated words.
const WANTED = process.env.ARENA_EDITS?.split(',').filter(Boolean);
const wanted = (edit) => !WANTED || WANTED.some((word) => edit.what.includes(word));

// Every edit on what it is made on, each from a still view with no drawer open and nothing
// selected: answers a row per edit and target with the number of objects it changes and the
// frames of the edit and of its way back, or why the edit could not be made (the other edits
// are made all the same). `fixtures`: the rig's fixtures.
export async function editsOfRig(app, fixtures) {
  const rows = [];
  for (const edit of editsFor(fixtures).filter(wanted)) {
    for (const on of edit.on) {
      const named = { what: edit.what, how: on.how };
      try {
        await escapeKey(app);
        await closeDrawers(app);
        await clearSelection(app);
        rows.push({ ...named, ...(await editAndUndo(app, edit, on)) });
      } catch (error) {
        rows.push({ ...named, failed: reason(error) });
      }
      await escapeKey(app).catch(() => {});
    }
  }
  return rows;
}
