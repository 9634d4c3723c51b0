// The 3D view at arena scale, measured in the real web view with the program started as a user
// starts it: MVR archives of 500, 2,500 and 5,000 fixtures over 25 fixture types and 100
// trusses are imported from the home page as a user would, then labels are set up as a user
// sets them (View drawer → Save View → Show Labels, ID# on top and Name below). Prints, with
// labels off and on: draw calls and time of a full redraw, the web process's memory after ten
// redraws; the time from each label input to its frame drawn; the wait until the imported rig
// is ready (drawn, and a click's selection shown) next to the toast and the native work on the
// same file (`import_mvr` plus `parse_gdtf_file` of each type).
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { clickButton, openDrawer, prepareDataFolder } from '../tests/e2e/editor-steps.mjs';
import { at, pointer } from '../tests/e2e/fixture-show.mjs';
import { makeHome, sleep } from '../tests/e2e/harness.mjs';
import { SOURCE_TYPES, TRUSSES, importRig, settledMemory, startAsUser, webProcess, writeArenaRig } from './arena-rig.mjs';
import { invokeBinary, startInvokeSession } from './invoke-session.mjs';

const SIZES = (process.env.ARENA_SIZES ?? '500,2500,5000').split(',').map(Number);
const TYPE_COUNT = 25;
const IDLE_MS = 5000;
// Orbiting or editing draws frame after frame: memory and frame time are read over this many full redraws.
const REDRAWS = 10;
const ROUNDS = 2;
// Goals: labels at most this much memory above the same view without, and each label input drawn within this.
const LABEL_MEMORY_GOAL_MIB = 200;
const LABEL_INPUT_GOAL_MS = 1000;

// The real fixture types of the test data, copied under 25 names.
const types = Array.from({ length: TYPE_COUNT }, (_, k) => ({
  ...SOURCE_TYPES[k % SOURCE_TYPES.length],
  spec: `Bench@Type_${String(k + 1).padStart(2, '0')}.gdtf`
}));

// The native work on the same file, through the real dispatcher, in one process.
async function nativeSeconds(mvrPath, home) {
  const out = (name) => {
    const dir = join(home, 'native', name);
    mkdirSync(dir, { recursive: true });
    return dir;
  };
  const gdtfDir = out('gdtf');
  const session = startInvokeSession();
  try {
    let seconds = await session.call('import_mvr', {
      filePath: mvrPath,
      gdtfOutputDir: gdtfDir,
      mvrOutputDir: out('mvr'),
      modelsOutputDir: out('models'),
      onProgress: { __channel: 1 }
    });
    for (const { spec } of types) seconds += await session.call('parse_gdtf_file', { path: join(gdtfDir, spec) });
    return seconds;
  } finally {
    await session.end();
  }
}

// CPU seconds of a process, finer than `ps` shows them (clock ticks of 1/100 s).
function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

// Full redraws one after another (a resize redraws the whole scene), each until the GL has
// finished it: the mean milliseconds and the draw calls of the last one.
const redraws = (app, count) =>
  app.executeAsync(async (count) => {
    const bench = window.kalverinBench;
    let total = 0;
    for (let i = 0; i < count; i++) {
      const start = performance.now();
      const drawn = bench.drawn();
      window.dispatchEvent(new Event('resize'));
      total += (await drawn) - start;
    }
    return { frameMs: total / count, drawCalls: bench.frames.at(-1).calls };
  }, count);

// A page action: the milliseconds from it to its frame drawn, and those its own handling took
// before the page could draw.
const timed = (app, action, ...args) =>
  app.executeAsync(
    async (act, args) => {
      const drawn = window.kalverinBench.drawn();
      const start = performance.now();
      act(...args);
      const handled = performance.now();
      return { drawnMs: (await drawn) - start, handlerMs: handled - start };
    },
    action,
    args
  );

function toggleShowLabels() {
  const row = [...document.querySelectorAll('span')].find((span) => span.innerText === 'Show Labels').parentElement;
  row.querySelector('input[type="checkbox"]').click();
}

function addField(position, id) {
  const select = document.querySelector(`[data-slot="${position}"] select`);
  select.value = id;
  select.dispatchEvent(new Event('change', { bubbles: true }));
}

// A click on the view's empty corner lets go of the selection.
async function clearSelection(app) {
  const corner = await app.execute(() => {
    const rect = document.querySelector('canvas[aria-label^="3D scene"]').getBoundingClientRect();
    return { x: Math.round(rect.left + 8), y: Math.round(rect.bottom - 8) };
  });
  await pointer(app, at(corner.x, corner.y), { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 });
  await app.waitFor(() => !window.kalverinBench.selected(), { timeout: 120000 });
}

// Draw calls, frame time and memory of the view as it is now: the memory is read once it has
// settled after ten redraws, in each of some rounds, and the lowest reading kept, as the web
// process's memory rises and falls by some 100 MiB with its collections.
async function viewFigures(app) {
  let frameMs = 0;
  let drawCalls = 0;
  let memoryMiB = Infinity;
  for (let round = 0; round < ROUNDS; round++) {
    const figures = await redraws(app, REDRAWS);
    frameMs += figures.frameMs / ROUNDS;
    drawCalls = figures.drawCalls;
    memoryMiB = Math.min(memoryMiB, await settledMemory(app.driver.pid));
  }
  return { frameMs, drawCalls, memoryMiB };
}

// View drawer → Save View → expand it, where its labels are set up.
async function openViewLabels(app) {
  await openDrawer(app, 'view');
  await clickButton(app, 'Save View');
  await app.waitFor(() => document.getElementById('view-name-field')?.value === 'View 1');
  await app.waitFor(() => {
    const save = [...document.querySelectorAll('form button')].find((button) => button.innerText.trim() === 'Save');
    save?.click();
    return Boolean(save);
  });
  await clickButton(app, 'Expand');
  await app.waitFor(() => [...document.querySelectorAll('span')].some((span) => span.innerText === 'Show Labels'), { timeout: 60000 });
}

// Show Labels → ID# on top → Name below, each input timed.
async function setUpLabels(app) {
  const on = await timed(app, toggleShowLabels);
  await app.waitFor(() => document.querySelector('[data-slot="top"] select'));
  const idField = await timed(app, addField, 'top', 'fixtureID');
  const nameField = await timed(app, addField, 'bottom', 'mvrName');
  return { on, idField, nameField };
}

async function measure(fixtures) {
  const home = makeHome();
  const data = join(home, 'lighting');
  const name = `arena-${fixtures}`;
  const mvrPath = writeArenaRig(join(home, 'rigs'), name, fixtures, types);
  const answers = join(home, 'dialog-answers.json');
  writeFileSync(answers, JSON.stringify({ open: mvrPath }));
  const native = await nativeSeconds(mvrPath, home);

  const app = await startAsUser(home, { KALVERIN_TEST_DIALOG_ANSWERS: answers });
  try {
    await prepareDataFolder(app, data);
    // What the web process holds before the import, for comparison.
    const startMemoryMiB = await settledMemory(app.driver.pid);
    const { toast, ready } = await importRig(app, { name, fixtures });
    const importedMemoryMiB = await settledMemory(app.driver.pid);
    await clearSelection(app);
    // Idle once the frame of the cleared selection is drawn and the work after it has settled.
    await settledMemory(app.driver.pid);

    const web = webProcess(app.driver.pid);
    const framesBefore = await app.execute(() => window.kalverinBench.frames.length);
    const cpuBefore = cpuSeconds(web.pid);
    await sleep(IDLE_MS);
    const idleCpu = (cpuSeconds(web.pid) - cpuBefore) / (IDLE_MS / 1000);
    const idleFrames = (await app.execute(() => window.kalverinBench.frames.length)) - framesBefore;

    // The same view with and without labels: the drawer open on the saved view.
    await openViewLabels(app);
    const off = await viewFigures(app);
    const inputs = await setUpLabels(app);
    const on = await viewFigures(app);
    await app.screenshot(`${name}-labels`);
    inputs.off = await timed(app, toggleShowLabels);
    const offAgain = await viewFigures(app);
    inputs.onAgain = await timed(app, toggleShowLabels);
    const onAgain = await viewFigures(app);
    // The process drifts by some 100 MiB over the rounds whatever it draws: labels on and off
    // in turn, each compared with the mean of the other.
    const labelsMiB = (on.memoryMiB + onAgain.memoryMiB - off.memoryMiB - offAgain.memoryMiB) / 2;
    return { fixtures, native, toast, ready, startMemoryMiB, importedMemoryMiB, idleCpu, idleFrames, off, on, offAgain, onAgain, labelsMiB, inputs };
  } finally {
    await app.quit();
  }
}

function printTable(title, columns, rows) {
  console.log(title);
  console.log(columns.map(([heading]) => heading).join('  '));
  for (const row of rows) console.log(columns.map(([heading, value]) => String(value(row)).padStart(heading.length)).join('  '));
}

if (!existsSync(invokeBinary)) throw new Error(`${invokeBinary} is missing: build first`);
const rows = [];
for (const fixtures of SIZES) rows.push(await measure(fixtures));
const ms = (value) => value.toFixed(0);
const meets = (ok) => (ok ? 'yes' : 'NO');
console.log(`${TYPE_COUNT} fixture types, ${TRUSSES} trusses, imported from the home page; the program started as a user starts it (software GL under Xvfb)`);
printTable(
  'Import: seconds from the click on "Import MVR" to the toast, and to ready (rig drawn, a click on a truss shows its selection)',
  [
    ['fixtures', (row) => row.fixtures],
    ['toast s', (row) => row.toast.toFixed(1)],
    ['ready s', (row) => row.ready.toFixed(1)],
    ['native s', (row) => row.native.toFixed(2)],
    ['ready/native', (row) => (row.ready / row.native).toFixed(1)],
    ['web MiB before import', (row) => row.startMemoryMiB],
    ['after import', (row) => row.importedMemoryMiB],
    ['idle frames in 5 s', (row) => row.idleFrames],
    ['idle CPU s/s', (row) => row.idleCpu.toFixed(2)]
  ],
  rows
);
printTable(
  `The view with labels off and on (ID# over Name), twice in turn: draw calls and ms of a full redraw, web MiB after ${REDRAWS} redraws (lowest of ${ROUNDS} rounds); the labels' MiB: on less off, both means`,
  [
    ['fixtures', (row) => row.fixtures],
    ['calls off', (row) => row.off.drawCalls],
    ['calls on', (row) => row.on.drawCalls],
    ['frame ms off', (row) => ms(row.off.frameMs)],
    ['frame ms on', (row) => ms(row.on.frameMs)],
    ['MiB off / on / off / on', (row) => [row.off, row.on, row.offAgain, row.onAgain].map(({ memoryMiB }) => memoryMiB).join(' / ')],
    [`labels MiB ≤ ${LABEL_MEMORY_GOAL_MIB}`, (row) => `${Math.round(row.labelsMiB)} ${meets(row.labelsMiB <= LABEL_MEMORY_GOAL_MIB)}`]
  ],
  rows
);
const INPUTS = [
  ['Show Labels on', 'on'],
  ['+ ID# on top', 'idField'],
  ['+ Name below', 'nameField'],
  ['Show Labels off', 'off'],
  ['on again', 'onAgain']
];
printTable(
  `Label inputs: ms from the input to its frame drawn (a full redraw without labels beside it), and the input's own handling (goal ≤ ${LABEL_INPUT_GOAL_MS})`,
  [
    ['fixtures', (row) => row.fixtures],
    ...INPUTS.map(([heading, key]) => [`${heading} drawn / handled`, (row) => `${ms(row.inputs[key].drawnMs)} / ${ms(row.inputs[key].handlerMs)}`]),
    ['redraw alone', (row) => ms(row.off.frameMs)],
    ['handled within goal', (row) => meets(Object.values(row.inputs).every(({ handlerMs }) => handlerMs <= LABEL_INPUT_GOAL_MS))]
  ],
  rows
);
process.exit(0);
