// The figures of the editor's speed goals, for each program measured (see arena-view.bench.mjs),
// side by side with their goals.
import { median } from './invoke-session.mjs';
import { scriptMsOf, slotsOf } from './page-frames.mjs';
import { meets, printTable } from './print-table.mjs';

const medianMax = (frames) => {
  const values = frames.map(scriptMsOf);
  return values.length ? [median(values), Math.max(...values)] : [NaN, NaN];
};
const largestSlots = (frames) => Math.max(0, ...frames.map(slotsOf));
const totalSlots = (frames) => frames.reduce((sum, frame) => sum + slotsOf(frame), 0);

// Each figure: its size, its values for a row (a pair, shown "a / b"), their digits and goals
// (none for a figure without one).
function figures(pageWorkMs) {
  const work = (row) => [pageWorkMs(row, 'imported') / 1000, pageWorkMs(row, 'opened') / 1000];
  return [
    { what: 'camera orbit, script ms per frame, median / max', fixtures: 5000, values: (row) => medianMax(row.editing.orbit), digits: 1, goals: [8, 12] },
    { what: 'gizmo drag of 1 fixture, script ms per frame, median / max', fixtures: 5000, values: (row) => medianMax(row.editing.one.frames), digits: 1, goals: [8, 12] },
    {
      what: 'gizmo drag of 1 fixture with the Patch drawer open, script ms per frame, median / max; goal: as with it closed',
      fixtures: 5000,
      values: (row) => medianMax(row.editing.onePatch.frames),
      note: (row) => `closed: ${medianMax(row.editing.one.frames).map((value) => value.toFixed(1)).join(' / ')}`,
      digits: 1,
      goals: [8, 12]
    },
    {
      what: 'gizmo drag of a layer, script ms per frame, median / max',
      fixtures: 5000,
      values: (row) => medianMax(row.editing.layer.frames),
      note: (row) => `${row.editing.layer.selected} selected`,
      digits: 1,
      goals: [30, 45]
    },
    {
      what: 'gizmo drag of a layer, ms inside the draw calls per frame, median (no more than before)',
      fixtures: 5000,
      values: (row) => [row.editing.layer.frames.length ? median(row.editing.layer.frames.map((frame) => frame.drawMs)) : NaN],
      digits: 0
    },
    {
      what: 'orbit / drag of 1, script ms per frame, medians',
      fixtures: 500,
      values: (row) => [medianMax(row.editing.orbit)[0], medianMax(row.editing.one.frames)[0]],
      digits: 1,
      goals: [4, 4]
    },
    {
      what: 'whole rig in view: draw calls / script ms per frame, labels off / on / script against the smallest size',
      fixtures: 5000,
      values: (row) => (row.wholeRig?.off ? [row.wholeRig.off.calls, row.wholeRig.off.scriptMs, row.wholeRig.on?.scriptMs ?? NaN, row.wholeRig.ratio] : [NaN, NaN, NaN, NaN]),
      digits: 1,
      goals: [40, 10, 14, 1.3]
    },
    { what: 'a full redraw with labels against one without, ×', fixtures: 5000, values: (row) => [row.on.frameMs / row.off.frameMs], digits: 2, goals: [1.1] },
    { what: 'web MiB after import', fixtures: 5000, values: (row) => [row.importedMemoryMiB], digits: 0, goals: [600] },
    { what: "page's own work in ready, import / reopen, s", fixtures: 5000, values: work, digits: 2, goals: [1.5, 1.5] },
    { what: "page's own work in ready, import / reopen, s", fixtures: 500, values: work, digits: 2, goals: [1, 1] },
    {
      what: 'slots written by a selection click / the largest of an orbit frame',
      fixtures: 5000,
      values: (row) => [totalSlots(row.editing.click), largestSlots(row.editing.orbit)],
      digits: 0,
      goals: [0, 0]
    },
    ...[500, 5000].map((fixtures) => ({
      what: 'web MiB after import: all / GL objects the page filled / main heap (GL, 2D drawing, GLib) / other threads\' heaps (rasteriser, compositor) / script & engine heaps (the page\'s objects and document)',
      fixtures,
      values: (row) => [row.importedMemoryMiB, row.glHeldMiB, row.importedKinds.mainHeap, row.importedKinds.threadHeaps, row.importedKinds.engine],
      digits: 0
    }))
  ];
}

// `pageWorkMs(row, 'imported' | 'opened')`: the page's own work in that opening of the row's show.
export function printGoals(rows, programs, pageWorkMs) {
  const found = [];
  for (const figure of figures(pageWorkMs)) {
    const measured = programs.map((program) => rows.find((row) => row.program === program && row.fixtures === figure.fixtures));
    if (measured.every((row) => !row)) continue;
    found.push({ ...figure, measured });
  }
  const shown = (figure, row) => {
    if (!row) return '-';
    const text = figure.values(row).map((value) => value.toFixed(figure.digits)).join(' / ');
    return figure.note ? `${text} (${figure.note(row)})` : text;
  };
  printTable(
    'The goals, at the size given: each program\'s figures, the goal, and whether the last program meets it',
    [
      ['figure', (figure) => figure.what],
      ['fixtures', (figure) => figure.fixtures],
      ...programs.map((program, k) => [program, (figure) => shown(figure, figure.measured[k])]),
      ['goal', (figure) => (figure.goals ? figure.goals.map((goal) => `≤ ${goal}`).join(' / ') : '-')],
      [
        'met',
        (figure) => {
          const last = figure.measured.at(-1);
          if (!figure.goals || !last) return '-';
          return figure
            .values(last)
            .map((value, k) => meets(value <= figure.goals[k]))
            .join(' / ');
        }
      ]
    ],
    found
  );
}
