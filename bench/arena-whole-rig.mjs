// The whole rig in view with the camera still: full redraws one after another, each frame's
// script split as frame-split.mjs times it from outside (three.js's own JavaScript, its WebGL
// calls other than draws, the edge smoothing, the page's own work), with its draw calls and
// the shader programs it used.
import { median } from './invoke-session.mjs';
import { printTable } from './print-table.mjs';

const REDRAWS = 8;

// The medians of the redraws' figures, or null where the page's renderer was not caught.
export async function wholeRigFrames(app) {
  const split = await app.execute(() => Boolean(window.kalverinBench.split));
  if (!split) return null;
  await app.execute(() => (window.kalverinBench.split.on = true));
  const frames = [];
  try {
    for (let i = 0; i < REDRAWS; i++) {
      frames.push(
        await app.executeAsync(async () => {
          const bench = window.kalverinBench;
          const drawn = bench.drawn();
          window.dispatchEvent(new Event('resize'));
          await drawn;
          const frame = bench.work.findLast((candidate) => candidate.calls > 0);
          return { calls: frame.calls, scriptMs: frame.ms - frame.drawMs, drawMs: frame.drawMs, ...frame.split };
        })
      );
    }
  } finally {
    await app.execute(() => (window.kalverinBench.split.on = false));
  }
  return Object.fromEntries(Object.keys(frames[0]).map((key) => [key, median(frames.map((frame) => frame[key]))]));
}

const ms = (value) => value.toFixed(1);

// Rows of {program, fixtures, wholeRig: {off, on}}: a row a program, size and labels off or on.
export function printWholeRig(rows) {
  const lines = rows.flatMap((row) =>
    ['off', 'on'].filter((labels) => row.wholeRig?.[labels]).map((labels) => ({ program: row.program, fixtures: row.fixtures, labels, ...row.wholeRig[labels] }))
  );
  printTable(
    `Whole rig in view, camera still: medians of ${REDRAWS} full redraws: draw calls, shader programs used, ms of script (the frame's callbacks less the time inside its draw calls) and of it: three.js's own JavaScript in drawing the scene (of it the projection and sorting before its first WebGL call), its WebGL calls other than draws, the edge smoothing less its draw (of it the copy of the frame), the page's own work (camera, batches, labels); ms inside the draw calls`,
    [
      ['program', (line) => line.program],
      ['fixtures', (line) => line.fixtures],
      ['labels', (line) => line.labels],
      ['draw calls', (line) => line.calls],
      ['programs', (line) => line.programs],
      ['script', (line) => ms(line.scriptMs)],
      ['three.js JS', (line) => ms(line.threeMs)],
      ['of it projection', (line) => ms(line.projectMs)],
      ['WebGL other', (line) => ms(line.glMs)],
      ['edge smoothing', (line) => ms(line.smoothingMs)],
      ['of it copy', (line) => ms(line.copyMs)],
      ['page', (line) => ms(line.pageMs)],
      ['draw calls ms', (line) => ms(line.drawMs)]
    ],
    lines
  );
}

// Each row's script with labels off against that of the same program at the smallest size
// measured, as `wholeRig.ratio`.
export function addWholeRigRatios(rows) {
  const smallest = Math.min(...rows.map((row) => row.fixtures));
  for (const row of rows) {
    const base = rows.find((other) => other.program === row.program && other.fixtures === smallest)?.wholeRig?.off;
    if (row.wholeRig?.off) row.wholeRig.ratio = base ? row.wholeRig.off.scriptMs / base.scriptMs : NaN;
  }
}
