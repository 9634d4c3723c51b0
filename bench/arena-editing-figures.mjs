// The printed figures of editing an arena rig (see arena-editing.mjs), next to their goals.
import { median } from './invoke-session.mjs';
import { scriptMsOf, slotsOf } from './page-frames.mjs';
import { meets, printTable } from './print-table.mjs';

// Goals: ms of script per drag frame besides the draw calls, one fixture moved / a layer moved
// together; slots a plain selection click and a camera frame write.
const DRAG_GOAL_MS = { one: 10, layer: 40 };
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
  const drags = rows.flatMap((row) => ['one', 'layer'].map((kind) => ({ fixtures: row.fixtures, kind, ...row.editing[kind] })));
  const goalMet = (drag, pick) => meets(drag.frames.length > 0 && pick(drag.frames.map(scriptMsOf)) <= DRAG_GOAL_MS[drag.kind]);
  printTable(
    'Gizmo drags (F first frames the selection; the pointer then goes up from the middle of the view until a handle of the gizmo lights up, px above the middle; a press there and 24 real pointer moves): per frame drawn from the press until the release was handled, median / max of: ms of script (the frame\'s animation-frame callbacks less the time inside the draw calls), the same with the pointer input the page handled since the frame before, ms inside the draw calls, slots written (matrices and colours), other bytes uploaded; the objects the saved show says moved',
    [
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
      ['script goal ms', (drag) => `≤ ${DRAG_GOAL_MS[drag.kind]}`],
      ['met by median / max', (drag) => `${goalMet(drag, median)} / ${goalMet(drag, (values) => Math.max(...values))}`]
    ],
    drags
  );
  printTable(
    `Slots written per frame, from the bytes uploaded into instanced attributes (matrices 64 bytes a slot, colours 12): a click selecting a truss (its frames until the view is still; goal: only the slots it changed, ${CLICK_SLOTS_GOAL} for a plain click, the selection being drawn apart) and a camera orbit (a left drag from an empty corner, frames until the view is still; goal ${CAMERA_SLOTS_GOAL} a frame); ms of script per orbit frame, median / max`,
    [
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
