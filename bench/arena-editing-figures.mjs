// The printed figures of editing an arena rig (see arena-editing.mjs), next to their goals.
import { median } from './invoke-session.mjs';
import { scriptMsOf, slotsOf } from './page-frames.mjs';
import { meets, printTable } from './print-table.mjs';

// Goals: ms of script per drag frame besides the draw calls, median and max, one fixture moved
// (with the Patch drawer open as with it closed) / a layer moved together; slots a plain
// selection click and a camera frame write.
const DRAG_GOAL_MS = { one: [8, 12], onePatch: [8, 12], layer: [30, 45] };
const DRAGS = Object.keys(DRAG_GOAL_MS);
const CLICK_SLOTS_GOAL = 0;
const CAMERA_SLOTS_GOAL = 0;

const HOW_SELECTED = { one: 'scene table click', onePatch: 'the same, Patch drawer open', layer: 'Select → By Layer → Rig 1' };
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
  const drags = rows.flatMap((row) => DRAGS.filter((kind) => row.editing[kind]).map((kind) => ({ program: row.program, fixtures: row.fixtures, kind, ...row.editing[kind] })));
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

// Goals: ms of script in an edit's frames, one object / many.
const EDIT_GOAL_MS = { one: 10, many: 40 };

// The edits of the rig and their way back (see arena-edits.mjs), at the sizes that made them:
// each edit's rows of the programs one under the other.
export function printEdits(rows) {
  const all = rows.flatMap((row) => (row.edits ?? []).map((edit) => ({ program: row.program, fixtures: row.fixtures, ...edit })));
  if (all.length === 0) return;
  const key = (edit) => `${edit.fixtures} ${edit.what} ${edit.how}`;
  const order = [...new Set(all.map(key))];
  const edits = order.flatMap((wanted) => all.filter((edit) => key(edit) === wanted));
  const goal = (edit) => (edit.objects > 1 ? EDIT_GOAL_MS.many : EDIT_GOAL_MS.one);
  const largestScript = (frames) => largest(frames, scriptMsOf);
  const made = (figure) => (edit) => (edit.failed ? '-' : figure(edit));
  const undone = (figure) => (edit) => (edit.undone ? figure(edit) : '-');
  const perObject = (edit) => (edit.objects > 0 ? (total(edit.frames, slotsOf) / edit.objects).toFixed(1) : '-');
  const met = (frames, edit) => meets(largestScript(frames) <= goal(edit));
  printTable(
    `Edits and how each is taken back (Ctrl+Z where the history holds the edit, else the input that reverses it), each from a still view until the view is still again: the objects the edit changes, the frames drawn, the slots they wrote (goal: the changed objects' slots only; per changed object beside) and the other bytes they uploaded (a batch filled anew, labels), the most ms of script in one of them (goal ≤ ${EDIT_GOAL_MS.one} for one object, ≤ ${EDIT_GOAL_MS.many} for more); an edit that could not be made, or not taken back, says why`,
    [
      ['program', (edit) => edit.program],
      ['fixtures', (edit) => edit.fixtures],
      ['edit', (edit) => edit.what],
      ['on', (edit) => edit.how],
      ['objects', made((edit) => edit.objects)],
      ['frames', made((edit) => edit.frames.length)],
      ['slots', made((edit) => slots(total(edit.frames, slotsOf)))],
      ['per object', made(perObject)],
      ['other bytes', made((edit) => total(edit.frames, (frame) => frame.otherBytes))],
      ['script ms', made((edit) => largestScript(edit.frames).toFixed(1))],
      ['taken back by', made((edit) => edit.undoHow ?? '-')],
      ['back frames', undone((edit) => edit.undone.length)],
      ['back slots', undone((edit) => slots(total(edit.undone, slotsOf)))],
      ['back other bytes', undone((edit) => total(edit.undone, (frame) => frame.otherBytes))],
      ['back script ms', undone((edit) => largestScript(edit.undone).toFixed(1))],
      ['goal ms', made((edit) => `≤ ${goal(edit)}`)],
      ['met', made((edit) => `${met(edit.frames, edit)} / ${edit.undone ? met(edit.undone, edit) : '-'}`)],
      ['note', (edit) => (edit.failed ? `failed: ${edit.failed}` : edit.undoFailed ? `not taken back: ${edit.undoFailed}` : (edit.note ?? ''))]
    ],
    edits
  );
}
