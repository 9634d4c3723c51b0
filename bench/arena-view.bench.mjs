// The 3D view at arena scale, measured in the real web view with the program started as a user
// starts it: MVR archives of 500, 2,500 and 5,000 fixtures over 25 fixture types and 100
// trusses are imported from the home page as a user would and saved; labels are set up as a
// user sets them (View drawer → Save View → Show Labels, ID# on top and Name below); the
// program is started again and the saved show opened from the home page's list, and then a
// show of 50,000 objects made from the largest one. Prints, for the import and each opening:
// the wait from the click until the show is ready (drawn, and a click's selection shown) with
// the steps the page marked on its way, next to the native work on the same files and one full
// redraw; how much of the wait was drawing; the longest time from ready on without a frame.
// Each home has seen the program import a small rig first, as a user's has.
// With labels off and on: draw calls and time of a full redraw, the web process's memory after
// ten redraws; the time from each label input to its frame drawn. In the saved show opened: a
// selection click, a camera orbit and gizmo drags of one fixture (with the Patch drawer closed
// and open) and of a layer, frame by frame (see arena-editing.mjs). With labels off and on, the
// whole rig in view: each full redraw's draw calls, programs and script split as
// arena-whole-rig.mjs times it. Each figure is printed next to its goal.
// Each size is measured with the program before the current work and with the current one, one
// after the other, and each table gives their rows side by side; at the end, the figures of
// the work's goals for both.
// In the saved show at 5,000 fixtures (ARENA_EDITS_FIXTURES), edits as a user makes them and
// their undo, frame by frame (see arena-edits.mjs; ARENA_EDITS picks some of them).
// ARENA_SIZES lists the sizes; ARENA_LARGE_SHOW the objects of the large show, 0 for none.
// KALVERIN_BIN names the current program (and so the build's native tools, used for both);
// KALVERIN_BASELINE_BIN the program before, by default the build in ../baseline beside the project.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { clickButton, openDrawer, prepareDataFolder } from '../tests/e2e/editor-steps.mjs';
import { binary, makeHome, projectRoot, sleep } from '../tests/e2e/harness.mjs';
import {
  ARENA_TYPES,
  TRUSSES,
  clearSelection,
  TYPE_COUNT,
  importRig,
  largeShowFrom,
  memoryByKind,
  openListedShow,
  saveShow,
  settledMemory,
  startAsUser,
  webProcess,
  writeArenaRig
} from './arena-rig.mjs';
import { editRig } from './arena-editing.mjs';
import { printEdits, printEditing } from './arena-editing-figures.mjs';
import { refreshFixtureLibrary } from './arena-edit-steps.mjs';
import { editsOfRig } from './arena-edits.mjs';
import { printGoals } from './arena-goals.mjs';
import { addWholeRigRatios, printWholeRig, wholeRigFrames } from './arena-whole-rig.mjs';
import { invokeBinary, startInvokeSession } from './invoke-session.mjs';
import { meets, printTable } from './print-table.mjs';

const SIZES = (process.env.ARENA_SIZES ?? '500,2500,5000').split(',').map(Number);
const LARGE_SHOW_OBJECTS = Number(process.env.ARENA_LARGE_SHOW ?? 50000);
const IDLE_MS = 5000;
// Orbiting or editing draws frame after frame: memory and frame time are read over this many full redraws.
const REDRAWS = 10;
const ROUNDS = 2;
// Goals: labels at most this much memory above the same view without, and each label input drawn within this.
const LABEL_MEMORY_GOAL_MIB = 200;
const LABEL_INPUT_GOAL_MS = 1000;
// Goals: ready within this many times (native work + one full redraw), the large show within this
// many times (JSON.parse of its text + one full redraw), and from ready on no time without a
// frame longer than one full redraw and this.
const READY_GOAL = 2;
const LARGE_SHOW_GOAL = 10;
const GAP_ALLOWANCE_MS = 100;
// Goals: ready within this many times (native work + two full redraws); the page's own work in
// ready apart from drawing and the native work, in s, at these sizes; the web process after the
// import at the largest of them, draw calls with labels off and on, frames drawn while idle.
const REDRAWS_READY_GOAL = 2;
const PAGE_WORK_GOAL_S = { 500: 1, 5000: 1.5 };
const IMPORTED_MEMORY_GOAL = { fixtures: 5000, mib: 600 };
const DRAW_CALLS_GOAL = 600;
const IDLE_FRAMES_GOAL = 0;
// The edits and their undo are made at this size.
const EDITS_FIXTURES = Number(process.env.ARENA_EDITS_FIXTURES ?? 5000);

const types = ARENA_TYPES;

const BASELINE = process.env.KALVERIN_BASELINE_BIN ?? join(projectRoot, '..', 'baseline', 'build', 'src', 'kalverin');
const PROGRAMS = [
  ...(existsSync(BASELINE) ? [{ name: 'before', path: BASELINE }] : []),
  { name: 'now', path: binary }
];

// The native work on the same file, through the real dispatcher, in one process: the import
// and the reading of each fixture type, in seconds.
async function nativeSeconds(mvrPath, home) {
  const out = (name) => {
    const dir = join(home, 'native', name);
    mkdirSync(dir, { recursive: true });
    return dir;
  };
  const gdtfDir = out('gdtf');
  const session = startInvokeSession();
  try {
    const importMvr = await session.call('import_mvr', {
      filePath: mvrPath,
      gdtfOutputDir: gdtfDir,
      mvrOutputDir: out('mvr'),
      modelsOutputDir: out('models'),
      onProgress: { __channel: 1 }
    });
    let fixtureTypes = 0;
    for (const { spec } of types) fixtureTypes += await session.call('parse_gdtf_file', { path: join(gdtfDir, spec) });
    return { importMvr, fixtureTypes };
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
// finished it, each its own script call so that a slow software draw stays within the
// script time limit: the mean milliseconds and the draw calls of the last one.
async function redraws(app, count) {
  let total = 0;
  for (let i = 0; i < count; i++) {
    total += await app.executeAsync(async () => {
      const start = performance.now();
      const drawn = window.kalverinBench.drawn();
      window.dispatchEvent(new Event('resize'));
      return (await drawn) - start;
    });
  }
  const drawCalls = await app.execute(() => window.kalverinBench.frames.at(-1).calls);
  return { frameMs: total / count, drawCalls };
}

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

// In the page: the milliseconds the page's own read of the file takes (the native read and the
// bridge), and then the page's JSON.parse of its text.
function readAndParse(path) {
  const start = performance.now();
  return window.__kalverinBridge.call('plugin', 'fs.read_text_file', JSON.stringify({ path }), null).then(({ text }) => {
    const read = performance.now();
    const content = JSON.parse(typeof text === 'string' ? text : new TextDecoder().decode(text));
    const parseStart = performance.now();
    JSON.parse(content);
    return { readMs: read - start, parseMs: performance.now() - parseStart };
  });
}

// The figures of one opening once it is ready: one full redraw (the mean of a few) and the
// page's own read and parse of the show's file.
async function afterReady(app, opened, documentPath) {
  const redrawMs = (await redraws(app, 3)).frameMs;
  return { ...opened, redrawMs, ...(documentPath ? await app.executeAsync(readAndParse, documentPath) : {}) };
}

// The program as a user has used it before: it has imported and drawn a small rig of the same
// fixture types once, so the renderer's compiled shaders are in the user's cache.
const WARM_UP_FIXTURES = 25;

async function warmUp(home, data, program) {
  const name = 'warm-up';
  const answers = join(home, 'warm-up-answers.json');
  writeFileSync(answers, JSON.stringify({ open: writeArenaRig(join(home, 'rigs'), name, WARM_UP_FIXTURES, types) }));
  const app = await startAsUser(home, { KALVERIN_TEST_DIALOG_ANSWERS: answers }, program.path);
  try {
    await prepareDataFolder(app, data);
    await importRig(app, { name, fixtures: WARM_UP_FIXTURES });
  } finally {
    await app.quit();
  }
}

async function measure(fixtures, largest, program) {
  const home = makeHome();
  const data = join(home, 'lighting');
  await warmUp(home, data, program);
  const name = `arena-${fixtures}`;
  const mvrPath = writeArenaRig(join(home, 'rigs'), name, fixtures, types);
  const showsFolder = join(data, 'KALVERIN_data', 'shows');
  const documentPath = join(showsFolder, 'json', `${name}.json`);
  const answers = join(home, 'dialog-answers.json');
  writeFileSync(answers, JSON.stringify({ open: mvrPath, save: documentPath }));
  const native = await nativeSeconds(mvrPath, home);
  const env = { KALVERIN_TEST_DIALOG_ANSWERS: answers };

  const app = await startAsUser(home, env, program.path);
  let row;
  try {
    await prepareDataFolder(app, data);
    // What the web process holds before the import, for comparison.
    const startMemoryMiB = await settledMemory(app.driver.pid);
    const imported = await importRig(app, { name, fixtures });
    const importedMemoryMiB = await settledMemory(app.driver.pid);
    const glHeldMiB = Math.round((await app.execute(() => window.kalverinBench.heldBytes())) / 2 ** 20);
    const importedKinds = memoryByKind(app.driver.pid);
    await clearSelection(app);
    // Idle once the frame of the cleared selection is drawn and the work after it has settled.
    await settledMemory(app.driver.pid);

    const web = webProcess(app.driver.pid);
    const framesBefore = await app.execute(() => window.kalverinBench.frames.length);
    const cpuBefore = cpuSeconds(web.pid);
    await sleep(IDLE_MS);
    const idleCpu = (cpuSeconds(web.pid) - cpuBefore) / (IDLE_MS / 1000);
    const idleFrames = (await app.execute(() => window.kalverinBench.frames.length)) - framesBefore;
    const importFigures = await afterReady(app, imported, null);
    await saveShow(app);

    // The same view with and without labels: the drawer open on the saved view.
    await openViewLabels(app);
    const off = await viewFigures(app);
    const wholeRig = { off: await wholeRigFrames(app) };
    const inputs = await setUpLabels(app);
    const on = await viewFigures(app);
    wholeRig.on = await wholeRigFrames(app);
    await app.screenshot(`${name}-labels`);
    inputs.off = await timed(app, toggleShowLabels);
    const offAgain = await viewFigures(app);
    inputs.onAgain = await timed(app, toggleShowLabels);
    const onAgain = await viewFigures(app);
    // The process drifts by some 100 MiB over the rounds whatever it draws: labels on and off
    // in turn, each compared with the mean of the other.
    const labelsMiB = (on.memoryMiB + onAgain.memoryMiB - off.memoryMiB - offAgain.memoryMiB) / 2;
    row = { program: program.name, fixtures, native, imported: importFigures, startMemoryMiB, importedMemoryMiB, glHeldMiB, importedKinds, idleCpu, idleFrames, off, on, offAgain, onAgain, labelsMiB, inputs, wholeRig };
  } finally {
    await app.quit();
  }

  const largePath = join(showsFolder, 'json', `large-${LARGE_SHOW_OBJECTS}.json`);
  const largeName = `${LARGE_SHOW_OBJECTS.toLocaleString('en')} objects`;
  if (largest) addLargeShow(showsFolder, documentPath, largePath, largeName);
  const again = await startAsUser(home, env, program.path);
  try {
    // The edits drop a fixture type from the library, which lists the data folder's types once refreshed.
    if (fixtures === EDITS_FIXTURES) await refreshFixtureLibrary(again);
    row.opened = await afterReady(again, await openListedShow(again, name), documentPath);
    // Editing changes the saved show, so it comes after every figure read of the show as imported.
    row.editing = await editRig(again, documentPath, name);
    if (fixtures === EDITS_FIXTURES) row.edits = await editsOfRig(again, fixtures);
    if (largest) row.large = await afterReady(again, await openListedShow(again, largeName), largePath);
  } finally {
    await again.quit();
  }
  return row;
}

// A show of many objects beside the saved one, made from it, in the show list.
function addLargeShow(showsFolder, documentPath, largePath, name) {
  const document = largeShowFrom(JSON.parse(readFileSync(documentPath, 'utf8')), LARGE_SHOW_OBJECTS);
  writeFileSync(largePath, JSON.stringify({ ...document, name }, null, 2));
  const indexPath = join(showsFolder, 'shows-index.json');
  const index = JSON.parse(readFileSync(indexPath, 'utf8'));
  index.shows.push({ id: `large-${LARGE_SHOW_OBJECTS}`, name, description: '', created: new Date().toISOString(), jsonUrl: largePath });
  writeFileSync(indexPath, JSON.stringify(index, null, 2));
}

if (!existsSync(invokeBinary)) throw new Error(`${invokeBinary} is missing: build first`);
const rows = [];
for (const fixtures of SIZES) {
  for (const program of PROGRAMS) rows.push(await measure(fixtures, LARGE_SHOW_OBJECTS > 0 && fixtures === Math.max(...SIZES), program));
}
const ms = (value) => value.toFixed(0);
const seconds = (value) => (value / 1000).toFixed(2);
console.log(`${TYPE_COUNT} fixture types, ${TRUSSES} trusses, imported from the home page; the program started as a user starts it (software GL under Xvfb)`);
console.log(PROGRAMS.map(({ name, path }) => `${name}: ${path}`).join('; ') + (PROGRAMS.length === 1 ? ` (no program before: ${BASELINE} is missing)` : ''));

// Each opening of a show as one row: the import, the saved show opened, the large show.
const openings = rows.flatMap((row) => [
  { ...row.imported, what: `${row.program} import ${row.fixtures}`, fixtures: row.fixtures, nativeMs: (row.native.importMvr + row.native.fixtureTypes) * 1000 },
  { ...row.opened, what: `${row.program} open ${row.fixtures}`, fixtures: row.fixtures, nativeMs: row.opened.readMs + row.native.fixtureTypes * 1000 },
  ...(row.large ? [{ ...row.large, what: `${row.program} open ${LARGE_SHOW_OBJECTS}`, nativeMs: row.large.readMs, large: true }] : [])
]);
const STEPS = ['editor mounted', 'scene manager', 'import answer', 'file read', 'file parsed', 'show document', 'objects', 'fixture types', 'models placed', 'colours', 'rigging', 'loaded', 'built', 'first frame', 'indexes', 'models loaded'];
const stepAt = (opening, step) => {
  const found = opening.steps.filter((mark) => mark.step === step).at(-1);
  return found ? ms(found.ms) : '-';
};
printTable(
  'Steps of each opening: ms from the click ("Import MVR", or "Open" in the home page\'s list) to each step the page marked, to the first frame showing the selection, and to ready',
  [
    ['opening', (opening) => opening.what],
    ...STEPS.map((step) => [step, (opening) => stepAt(opening, step)]),
    ['selection frame', (opening) => ms(opening.selectedFrame)],
    ['ready', (opening) => ms(opening.ready * 1000)]
  ],
  openings
);
// The budget of each opening: (native work + one full redraw), or for the large show
// (JSON.parse of its text + one full redraw).
const budget = (opening) => (opening.large ? opening.parseMs + opening.redrawMs : opening.nativeMs + opening.redrawMs);
const goal = (opening) => (opening.large ? LARGE_SHOW_GOAL : READY_GOAL);
const twoRedrawsRatio = (opening) => (opening.ready * 1000) / (opening.nativeMs + 2 * opening.redrawMs);
// The page's own work in ready, apart from drawing, the native work and the page's waits for
// the bench, in ms; its goal in s.
const pageWorkMs = (opening) => opening.ready * 1000 - opening.drawingMs - opening.nativeMs - opening.benchWaitMs;
const pageWorkGoal = (opening) => (opening.large ? undefined : PAGE_WORK_GOAL_S[opening.fixtures]);
printTable(
  `Ready against the goals: ready ≤ ${READY_GOAL} × (native work + one full redraw), and ≤ ${REDRAWS_READY_GOAL} × (native work + two full redraws);${LARGE_SHOW_OBJECTS > 0 ? ` the ${LARGE_SHOW_OBJECTS}-object show ≤ ${LARGE_SHOW_GOAL} × (JSON.parse of its text + one full redraw);` : ''} from ready on no time without a frame longer than a full redraw + ${GAP_ALLOWANCE_MS} ms; the page's own work (ready less drawing, native work and the page's waits for the bench: from its last frame before the click to the click's press reaching it, and from the frame showing the selection to the bench reading it) ≤ ${Object.entries(PAGE_WORK_GOAL_S).map(([size, goal]) => `${goal} s at ${size}`).join(', ')}. Native work: import_mvr and parse_gdtf_file of each type, or the file read and parse_gdtf_file of each type. Drawing: the frames until ready, each from its animation-frame callback to the GL done; of it script: the callbacks less the time inside the draw calls (the first frame's set-up, its shader programs and the batches' fill, among it). Seconds.`,
  [
    ['opening', (opening) => opening.what],
    ['ready', (opening) => (opening.ready).toFixed(2)],
    ['native', (opening) => seconds(opening.nativeMs)],
    ['JSON.parse', (opening) => (opening.parseMs === undefined ? '-' : seconds(opening.parseMs))],
    ['full redraw', (opening) => seconds(opening.redrawMs)],
    ['ratio', (opening) => ((opening.ready * 1000) / budget(opening)).toFixed(2)],
    ['goal', (opening) => `${goal(opening)}×`],
    ['met', (opening) => meets(opening.ready * 1000 <= goal(opening) * budget(opening))],
    ['frames until ready', (opening) => opening.frames],
    ['drawing', (opening) => seconds(opening.drawingMs)],
    ['of it script', (opening) => seconds(opening.framesScriptMs)],
    ['other work', (opening) => seconds(opening.ready * 1000 - opening.drawingMs)],
    ['bench waits', (opening) => seconds(opening.benchWaitMs)],
    ['page work', (opening) => seconds(pageWorkMs(opening))],
    ['page goal', (opening) => (pageWorkGoal(opening) === undefined ? '-' : `≤ ${pageWorkGoal(opening)}`)],
    ['page met', (opening) => (pageWorkGoal(opening) === undefined ? '-' : meets(pageWorkMs(opening) <= pageWorkGoal(opening) * 1000))],
    ['ratio to native + 2 redraws', (opening) => (opening.large ? '-' : twoRedrawsRatio(opening).toFixed(2))],
    [`≤ ${REDRAWS_READY_GOAL}× met`, (opening) => (opening.large ? '-' : meets(twoRedrawsRatio(opening) <= REDRAWS_READY_GOAL))],
    ['longest gap after ready', (opening) => seconds(opening.longestGapMs)],
    ['gap met', (opening) => meets(opening.longestGapMs <= opening.redrawMs + GAP_ALLOWANCE_MS)]
  ],
  openings
);
if (process.env.ARENA_TRACE) {
  for (const opening of openings) {
    console.log(`${opening.what}: what happened until the end of the wait for ready (ms from the click)`);
    for (const { ms: at, what } of opening.trace) console.log(`${ms(at).padStart(8)}  ${what}`);
  }
}
printTable(
  'Import: seconds from the click on "Import MVR" to the toast; the web process (MiB) before and after it, of it the GL objects the page filled (buffers, textures and renderbuffers, as big as they were last made, which the software rasteriser keeps in the web process; its drawing buffers, programs and working memory not among them), and the process by where its memory lies (see memoryByKind in arena-rig.mjs: files mapped; the C library\'s main heap, where the GL keeps its state, objects and compiled shaders; the heaps of other threads, the software rasteriser\'s threads above all; the script heap and the web engine\'s own, the page\'s objects and document); idle after it',
  [
    ['program', (row) => row.program],
    ['fixtures', (row) => row.fixtures],
    ['toast s', (row) => row.imported.toast.toFixed(1)],
    ['ready s', (row) => row.imported.ready.toFixed(1)],
    ['web MiB before import', (row) => row.startMemoryMiB],
    ['after import', (row) => row.importedMemoryMiB],
    ['of it GL objects', (row) => row.glHeldMiB],
    ['files / main heap / thread heaps / script & engine', (row) => ['files', 'mainHeap', 'threadHeaps', 'engine'].map((kind) => row.importedKinds[kind]).join(' / ')],
    [`goal ≤ ${IMPORTED_MEMORY_GOAL.mib} at ${IMPORTED_MEMORY_GOAL.fixtures}`, (row) => (row.fixtures === IMPORTED_MEMORY_GOAL.fixtures ? meets(row.importedMemoryMiB <= IMPORTED_MEMORY_GOAL.mib) : '-')],
    ['idle frames in 5 s', (row) => row.idleFrames],
    [`goal ${IDLE_FRAMES_GOAL}`, (row) => meets(row.idleFrames <= IDLE_FRAMES_GOAL)],
    ['idle CPU s/s', (row) => row.idleCpu.toFixed(2)]
  ],
  rows
);
printTable(
  `The view with labels off and on (ID# over Name), twice in turn: draw calls and ms of a full redraw, web MiB after ${REDRAWS} redraws (lowest of ${ROUNDS} rounds); the labels' MiB: on less off, both means`,
  [
    ['program', (row) => row.program],
    ['fixtures', (row) => row.fixtures],
    ['calls off', (row) => row.off.drawCalls],
    ['calls on', (row) => row.on.drawCalls],
    [`all calls ≤ ${DRAW_CALLS_GOAL}`, (row) => meets([row.off, row.on, row.offAgain, row.onAgain].every(({ drawCalls }) => drawCalls <= DRAW_CALLS_GOAL))],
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
    ['program', (row) => row.program],
    ['fixtures', (row) => row.fixtures],
    ...INPUTS.map(([heading, key]) => [`${heading} drawn / handled`, (row) => `${ms(row.inputs[key].drawnMs)} / ${ms(row.inputs[key].handlerMs)}`]),
    ['redraw alone', (row) => ms(row.off.frameMs)],
    ['handled within goal', (row) => meets(Object.values(row.inputs).every(({ handlerMs }) => handlerMs <= LABEL_INPUT_GOAL_MS))]
  ],
  rows
);
printWholeRig(rows);
printEditing(rows);
printEdits(rows);
addWholeRigRatios(rows);
const openingOf = (row, which) => openings.find((opening) => opening.what === `${row.program} ${which === 'imported' ? 'import' : 'open'} ${row.fixtures}`);
printGoals(rows, PROGRAMS.map(({ name }) => name), (row, which) => pageWorkMs(openingOf(row, which)));
process.exit(0);
