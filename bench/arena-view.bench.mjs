// The 3D view at arena scale, measured in the real web view: MVR archives of 500, 2,500 and
// 5,000 fixtures over 25 fixture types and 100 trusses are imported from the home page as a
// user would. Prints draw calls per frame, frames drawn in 5 s of idle, the web process's
// memory (after the first frame and again after some full redraws) and CPU, and the time
// until the import is ready next to the native work on the same file (`import_mvr` plus
// `parse_gdtf_file` of each type).
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { clickButton, prepareDataFolder, waitForCanvas } from '../tests/e2e/editor-steps.mjs';
import { App, makeHome, sleep, testDataDir } from '../tests/e2e/harness.mjs';
import { arenaDescription, boxGltf, storedZip } from '../tests/e2e/mvr-builder.mjs';
import { invokeBinary, startInvokeSession } from './invoke-session.mjs';

const SIZES = (process.env.ARENA_SIZES ?? '500,2500,5000').split(',').map(Number);
const TYPE_COUNT = 25;
const TRUSSES = 100;
const IDLE_MS = 5000;
// Orbiting or editing draws frame after frame: the memory is read again after this many full redraws.
const REDRAWS = 10;
const READY_TIMEOUT_MS = 600000;
const SETTLE_MS = 60000;

// The real fixture types of the test data, copied under 25 names.
const SOURCES = [
  { file: 'Robe_Lighting@Robin_MMX_Blade@2023-07-25__Beam_revision.gdtf', mode: 'Mode 1 - Standard' },
  { file: 'Robe_Lighting@Robin_Tetra2@04062021.gdtf', mode: 'Mode 1-Wash' }
];
const types = Array.from({ length: TYPE_COUNT }, (_, k) => {
  const source = SOURCES[k % SOURCES.length];
  return { ...source, spec: `Bench@Type_${String(k + 1).padStart(2, '0')}.gdtf` };
});

function writeArena(folder, fixtures) {
  mkdirSync(folder, { recursive: true });
  const path = join(folder, `arena-${fixtures}.mvr`);
  const scene = arenaDescription({ types, fixtures, trusses: TRUSSES });
  const gdtf = new Map(SOURCES.map(({ file }) => [file, readFileSync(join(testDataDir, 'gdtf', file))]));
  writeFileSync(
    path,
    storedZip([
      { name: 'GeneralSceneDescription.xml', data: Buffer.from(scene) },
      ...types.map(({ spec, file }) => ({ name: spec, data: gdtf.get(file) })),
      { name: 'models/truss.gltf', data: boxGltf([8, 0.3, 0.3], [0.75, 0.75, 0.75]) }
    ])
  );
  return path;
}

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

// The program's web process: a descendant of the driver that started it.
function webProcess(driverPid) {
  const rows = execFileSync('ps', ['-e', '-o', 'pid=,ppid=,rss=,comm='], { encoding: 'utf8' })
    .trim()
    .split('\n')
    .map((line) => line.trim().split(/\s+/))
    .map(([pid, ppid, rss, comm]) => ({ pid: +pid, ppid: +ppid, rss: +rss, comm }));
  const family = new Set([driverPid]);
  for (let grown = true; grown; ) {
    grown = false;
    for (const row of rows) if (family.has(row.ppid) && !family.has(row.pid)) grown = family.add(row.pid);
  }
  const found = rows.find((row) => family.has(row.pid) && row.comm.startsWith('WebKitWebProces'));
  if (!found) throw new Error('the web process was not found');
  return found;
}

// CPU seconds of a process, finer than `ps` shows them (clock ticks of 1/100 s).
function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

// The web process's memory once it stops falling (freed memory goes back to the system
// some seconds after the import), in MiB.
async function settledMemory(driverPid) {
  const samples = [];
  for (const end = Date.now() + SETTLE_MS; Date.now() < end; await sleep(2000)) {
    samples.push(webProcess(driverPid).rss / 1024);
    const [a, , c] = samples.slice(-3);
    if (samples.length >= 3 && Math.abs(a - c) <= a * 0.01) break;
  }
  return Math.round(samples.at(-1));
}

// Counts draw calls per animation frame on the renderer's own context.
function installCounters() {
  const gl = document.querySelector('canvas[aria-label^="3D scene"]').getContext('webgl2');
  const bench = { calls: 0, frames: 0, lastFrameCalls: 0 };
  for (const name of ['drawElements', 'drawArrays', 'drawElementsInstanced', 'drawArraysInstanced']) {
    const original = gl[name].bind(gl);
    gl[name] = (...args) => {
      bench.calls += 1;
      return original(...args);
    };
  }
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    request((time) => {
      const before = bench.calls;
      callback(time);
      if (bench.calls > before) {
        bench.frames += 1;
        bench.lastFrameCalls = bench.calls - before;
      }
    });
  window.kalverinBench = bench;
  return true;
}

// Full redraws, one after another, each waited for (a resize redraws the whole scene).
async function redraw(app, count) {
  for (let i = 0; i < count; i++) {
    const drawn = await app.execute(() => window.kalverinBench.frames);
    await app.execute(() => window.dispatchEvent(new Event('resize')));
    await app.waitFor((before) => window.kalverinBench.frames > before, { args: [drawn], timeout: 60000 });
  }
}

async function measure(fixtures) {
  const home = makeHome();
  const data = join(home, 'lighting');
  const mvrPath = writeArena(join(home, 'rigs'), fixtures);
  const answers = join(home, 'dialog-answers.json');
  writeFileSync(answers, JSON.stringify({ open: mvrPath }));
  const native = await nativeSeconds(mvrPath, home);

  const app = await App.start({ home, env: { KALVERIN_TEST_DIALOG_ANSWERS: answers } });
  try {
    await prepareDataFolder(app, data);
    // What the web process holds before the import, for comparison.
    const startMemoryMiB = await settledMemory(app.driver.pid);
    await clickButton(app, 'Create or import');
    const start = performance.now();
    await clickButton(app, 'Import MVR');
    await app.waitFor((count) => document.body.innerText.includes(`MVR imported — ${count} fixtures`), {
      args: [fixtures],
      timeout: READY_TIMEOUT_MS
    });
    const ready = (performance.now() - start) / 1000;
    await waitForCanvas(app, `arena-${fixtures}`);
    // The trusses' model file arrives after the import is reported.
    await sleep(5000);
    await app.execute(installCounters);
    await app.execute(() => window.dispatchEvent(new Event('resize')));
    const drawCalls = await app.waitFor(() => window.kalverinBench.lastFrameCalls, { timeout: 60000 });
    await app.screenshot(`arena-${fixtures}`);
    await sleep(2000);
    await app.execute(() => (window.kalverinBench.frames = 0));
    const web = webProcess(app.driver.pid);
    const cpuBefore = cpuSeconds(web.pid);
    await sleep(IDLE_MS);
    const idleCpu = (cpuSeconds(web.pid) - cpuBefore) / (IDLE_MS / 1000);
    const idleFrames = await app.execute(() => window.kalverinBench.frames);
    const memoryMiB = await settledMemory(app.driver.pid);
    await redraw(app, REDRAWS);
    return {
      fixtures,
      drawCalls,
      idleFrames,
      memoryMiB,
      redrawnMemoryMiB: await settledMemory(app.driver.pid),
      startMemoryMiB,
      idleCpu,
      ready,
      native
    };
  } finally {
    await app.quit();
  }
}

if (!existsSync(invokeBinary)) throw new Error(`${invokeBinary} is missing: build first`);
const rows = [];
for (const fixtures of SIZES) rows.push(await measure(fixtures));
console.log(`${TYPE_COUNT} fixture types, ${TRUSSES} trusses, imported from the home page (software renderer)`);
console.log(
  `fixtures  draw calls/frame  frames in 5 s idle  web RSS MiB (before import)  after ${REDRAWS} redraws  idle CPU s/s  ready s  native s  ready/native`
);
for (const row of rows) {
  console.log(
    [
      String(row.fixtures).padStart(8),
      String(row.drawCalls).padStart(17),
      String(row.idleFrames).padStart(19),
      `${row.memoryMiB} (${row.startMemoryMiB})`.padStart(27),
      String(row.redrawnMemoryMiB).padStart(18),
      row.idleCpu.toFixed(2).padStart(13),
      row.ready.toFixed(1).padStart(8),
      row.native.toFixed(2).padStart(9),
      (row.ready / row.native).toFixed(1).padStart(13)
    ].join(' ')
  );
}
process.exit(0);
