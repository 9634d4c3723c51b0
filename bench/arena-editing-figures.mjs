// The printed figures of editing an arena rig (see arena-editing.mjs), next to their goals.
import { median } from './invoke-session.mjs';
import { scriptMsOf, slotsOf } from './page-frames.mjs';
import { meets, printTable } from './print-table.mjs';

// Goals: ms of script per drag frame besides the draw calls, median and max, one fixture moved /
// a layer moved together; slots a plain selection click and a camera frame write.
const DRAG_GOAL_MS = { one: [8, 12], layer: [30, 45] };
const CLICK_SLOTS_GOAL = 0;
const CAMERA_SLOTS_GOAL = 0;

const HOW_SELECTED = { one: 'scene table click', layer: 'Select → By Layer → Rig 1' };
const fixed = (digits) => (value) => value.toFixed(digits);
// Median / max of a figure over frames.
const spread = (frames, figure, show = fixed(1)) => {
  const values = frames.map(figure);
  return values.length ? `${show(median(values))} / ${show(Math.max(...values))}` : '-';
};
const largest = (frames, figure) => Math.max(0, ...frames.map(figure));
const total = (frames, figure) => frames.reduce((sum, frame) => sum + figure(frame), 0);
const stepMsOf = (frame) => scriptMsOf(frame) + frame.inputMs;
const slots = fixed(0);

export function printEditing(rows) {
  const drags = rows.flatMap((row) => ['one', 'layer'].map((kind) => ({ program: row.program, fixtures: row.fixtures, kind, ...row.editing[kind] })));
  const goalMet = (drag, pick, goal) => meets(drag.frames.length > 0 && pick(drag.frames.map(scriptMsOf)) <= goal);
  printTable(
    'Gizmo drags (F first frames the selection; the pointer then goes up from the middle of the view until a handle of the gizmo lights up, px above the middle; a press there and 24 real pointer moves): per frame drawn from the press until the release was handled, median / max of: ms of script (the frame\'s animation-frame callbacks less the time inside the draw calls), the same with the pointer input the page handled since the frame before, ms inside the draw calls, slots written (matrices and colours), other bytes uploaded; the objects the saved show says moved',
    [
      ['program', (drag) => drag.program],
      ['fixtures', (drag) => drag.fixtures],
      ['selected', (drag) => `${drag.selected} (${HOW_SELECTED[drag.kind]})`],
      ['moved', (drag) => drag.moved],
      ['handle px above', (drag) => drag.handleAbove],
      ['frames', (drag) => drag.frames.length],
      ['script ms', (drag) => spread(drag.frames, scriptMsOf)],
      ['with input ms', (drag) => spread(drag.frames, stepMsOf)],
      ['draw calls ms', (drag) => spread(drag.frames, (frame) => frame.drawMs)],
      ['slots', (drag) => spread(drag.frames, slotsOf, slots)],
      ['other bytes', (drag) => spread(drag.frames, (frame) => frame.otherBytes, slots)],
      ['script goal ms', (drag) => DRAG_GOAL_MS[drag.kind].map((goal) => `≤ ${goal}`).join(' / ')],
      ['met by median / max', (drag) => `${goalMet(drag, median, DRAG_GOAL_MS[drag.kind][0])} / ${goalMet(drag, (values) => Math.max(...values), DRAG_GOAL_MS[drag.kind][1])}`]
    ],
    drags
  );
  printTable(
    `Slots written per frame, from the bytes uploaded into instanced attributes (matrices 64 bytes a slot, colours 12): a click selecting a truss (its frames until the view is still; goal: only the slots it changed, ${CLICK_SLOTS_GOAL} for a plain click, the selection being drawn apart) and a camera orbit (a left drag from an empty corner, frames until the view is still; goal ${CAMERA_SLOTS_GOAL} a frame); ms of script per orbit frame, median / max`,
    [
      ['program', (row) => row.program],
      ['fixtures', (row) => row.fixtures],
      ['click frames', (row) => row.editing.click.length],
      ['click slots', (row) => slots(total(row.editing.click, slotsOf))],
      ['click other bytes', (row) => total(row.editing.click, (frame) => frame.otherBytes)],
      ['click met', (row) => meets(total(row.editing.click, slotsOf) <= CLICK_SLOTS_GOAL)],
      ['orbit frames', (row) => row.editing.orbit.length],
      ['orbit slots max/frame', (row) => slots(largest(row.editing.orbit, slotsOf))],
      ['orbit other bytes max/frame', (row) => largest(row.editing.orbit, (frame) => frame.otherBytes)],
      ['orbit met', (row) => meets(largest(row.editing.orbit, slotsOf) <= CAMERA_SLOTS_GOAL)],
      ['orbit script ms', (row) => spread(row.editing.orbit, scriptMsOf)]
    ],
    rows
  );
}

// Goals: ms of script in an edit's frames, one object / a layer of them.
const EDIT_GOAL_MS = { one: 10, many: 40 };

// The edits of the rig and their undo (see arena-edits.mjs), at the sizes that made them.
export function printEdits(rows) {
  const all = rows.flatMap((row) => (row.edits ?? []).map((edit) => ({ program: row.program, fixtures: row.fixtures, ...edit })));
  const edits = all.filter((edit) => !edit.failed);
  for (const edit of all.filter(({ failed }) => failed)) console.log(`${edit.program} at ${edit.fixtures}: ${edit.what} on ${edit.how} could not be made: ${edit.failed}`);
  if (edits.length === 0) return;
  const goal = (edit) => (edit.selected > 1 ? EDIT_GOAL_MS.many : EDIT_GOAL_MS.one);
  const largestScript = (frames) => largest(frames, scriptMsOf);
  const perObject = (frames, edit) => (edit.selected > 0 ? (total(frames, slotsOf) / edit.selected).toFixed(1) : '-');
  printTable(
    `Edits and their undo (Ctrl+Z), each from a still view until the view is still again: the frames drawn, the slots they wrote (goal: the changed objects' slots only; per selected object beside), the most ms of script in one of them (goal ≤ ${EDIT_GOAL_MS.one} for one object, ≤ ${EDIT_GOAL_MS.many} for a layer)`,
    [
      ['program', (edit) => edit.program],
      ['fixtures', (edit) => edit.fixtures],
      ['edit', (edit) => edit.what],
      ['selected', (edit) => `${edit.selected} (${edit.how})`],
      ['frames', (edit) => edit.frames.length],
      ['slots', (edit) => slots(total(edit.frames, slotsOf))],
      ['per object', (edit) => perObject(edit.frames, edit)],
      ['script ms', (edit) => largestScript(edit.frames).toFixed(1)],
      ['undo frames', (edit) => edit.undone.length],
      ['undo slots', (edit) => slots(total(edit.undone, slotsOf))],
      ['undo script ms', (edit) => largestScript(edit.undone).toFixed(1)],
      ['goal ms', (edit) => `≤ ${goal(edit)}`],
      ['met', (edit) => `${meets(largestScript(edit.frames) <= goal(edit))} / ${meets(largestScript(edit.undone) <= goal(edit))}`]
    ],
    edits
  );
}
