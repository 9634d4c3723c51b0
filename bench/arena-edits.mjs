// Edits of a saved arena rig as a user makes them, each followed by Ctrl+Z, in the real web
// view: for each, the frames drawn from the input until the view was still again (see
// page-frames.mjs). The edits that take a selection are made on one fixture (picked in the
// scene table) and on a whole layer (Select → By Layer); the view's context menu is driven with
// the X server's pointer.
import { CONTROL, chooseToolbarAction, keys, openDrawer, press } from '../tests/e2e/editor-steps.mjs';
import { chooseFromViewMenu, selectInTable, selectLayer, viewStill } from './arena-editing.mjs';
import { clearSelection } from './arena-rig.mjs';
import { drawnFramesSince } from './page-frames.mjs';

const ESCAPE = '\uE00C';
const undoKeys = (app) => keys(app, { type: 'keyDown', value: CONTROL }, ...press('z'), { type: 'keyUp', value: CONTROL });

// In the page: a click on the Scene Properties drawer's colour source of that value.
function chooseColourSource(value) {
  document.querySelector(`input[name="colorSource"][value="${value}"]`).click();
}

async function colourSource(app, value) {
  await openDrawer(app, 'properties');
  await app.waitFor((value) => document.querySelector(`input[name="colorSource"][value="${value}"]`), { args: [value] });
  await viewStill(app);
  const since = Date.now();
  await app.execute(chooseColourSource, value);
  return since;
}

// Each edit: what it is, whether it takes the selection, and how it is made (answering the
// moment, ms since the epoch, from which its frames are read). Edits the history does not take
// back stay made; the group comes last, as a grouped fixture is selected with its group.
const EDITS = [
  { what: 'Assign to Focus Point → None', selection: true, make: (app) => fromMenu(app, ['Assign to Focus Point', '— None —']) },
  { what: 'Attach to Truss → Truss 1', selection: true, make: (app) => fromMenu(app, ['Attach to Truss', 'Truss 1']) },
  { what: 'Align → Align Left', selection: true, make: (app) => fromToolbar(app, 'Align', 'Align Left') },
  { what: 'colour source → class', selection: false, make: (app) => colourSource(app, 'class') },
  { what: 'Add to Group → New Group…', selection: true, make: (app) => fromMenu(app, ['Add to Group', 'New Group…']) }
];

async function fromMenu(app, path) {
  await viewStill(app);
  const since = Date.now();
  await chooseFromViewMenu(app, path);
  return since;
}

async function fromToolbar(app, group, action) {
  await viewStill(app);
  const since = Date.now();
  await chooseToolbarAction(app, group, action);
  return since;
}

// The frames of an edit and of its undo.
async function editAndUndo(app, edit) {
  const since = await edit.make(app);
  await viewStill(app, since);
  const frames = await drawnFramesSince(app, since);
  const undoSince = Date.now();
  await undoKeys(app);
  await viewStill(app, undoSince);
  return { frames, undone: await drawnFramesSince(app, undoSince) };
}

// Every edit on its selections, from a still view with nothing selected: answers a row per
// edit and selection with the number selected and the frames of the edit and of its undo, or
// why the edit could not be made (the other edits are made all the same).
export async function editsOfRig(app) {
  const rows = [];
  const selections = [
    { how: 'Fixture 1 (scene table)', select: () => selectInTable(app, 'Fixture 1') },
    { how: 'Rig 1 (Select → By Layer)', select: () => selectLayer(app, 'Rig 1') }
  ];
  for (const edit of EDITS) {
    for (const selection of edit.selection ? selections : [{ how: 'none', select: async () => 0 }]) {
      try {
        await clearSelection(app);
        const selected = await selection.select();
        rows.push({ what: edit.what, how: selection.how, selected, ...(await editAndUndo(app, edit)) });
      } catch (error) {
        rows.push({ what: edit.what, how: selection.how, failed: String(error.message ?? error) });
      }
      await keys(app, ...press(ESCAPE));
    }
  }
  return rows;
}
