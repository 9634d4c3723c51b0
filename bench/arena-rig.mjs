// What the benchmarks in the real web view share: arena rigs written as MVR archives, the
// program started as a user starts it, its web process, and the wait until an imported rig is
// drawn and the page answers a click.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { clickButton, waitForCanvas } from '../tests/e2e/editor-steps.mjs';
import { at, pointer } from '../tests/e2e/fixture-show.mjs';
import { App, sleep, testDataDir } from '../tests/e2e/harness.mjs';
import { arenaDescription, boxGltf, storedZip } from '../tests/e2e/mvr-builder.mjs';

// The real fixture types of the test data.
export const SOURCE_TYPES = [
  { file: 'Robe_Lighting@Robin_MMX_Blade@2023-07-25__Beam_revision.gdtf', mode: 'Mode 1 - Standard' },
  { file: 'Robe_Lighting@Robin_Tetra2@04062021.gdtf', mode: 'Mode 1-Wash' }
];
export const TRUSSES = 100;
const IMPORT_TIMEOUT_MS = 600000;
const SETTLE_MS = 60000;
// The rig is taken as drawn once its picture has not changed for this long.
const DRAWN_QUIET_MS = 8000;

// `types`: {spec, file, mode}, each spec a copy of the file under its own name.
export function writeArenaRig(folder, name, fixtures, types) {
  mkdirSync(folder, { recursive: true });
  const path = join(folder, `${name}.mvr`);
  const scene = arenaDescription({ types, fixtures, trusses: TRUSSES });
  const gdtf = new Map(SOURCE_TYPES.map(({ file }) => [file, readFileSync(join(testDataDir, 'gdtf', file))]));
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

// The program as a user starts it: without the tests' switch to CPU drawing of 2D content
// (WEBKIT_SKIA_ENABLE_CPU_RENDERING).
export function startAsUser(home, env = {}) {
  return App.start({ home, env: { WEBKIT_SKIA_ENABLE_CPU_RENDERING: undefined, ...env } });
}

// The program's web process: a descendant of the driver that started it.
export function webProcess(driverPid) {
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

// The web process's memory once it stops falling (freed memory goes back to the system
// some seconds after the work), in MiB.
export async function settledMemory(driverPid) {
  const samples = [];
  for (const end = Date.now() + SETTLE_MS; Date.now() < end; await sleep(2000)) {
    samples.push(webProcess(driverPid).rss / 1024);
    const [a, , c] = samples.slice(-3);
    if (samples.length >= 3 && Math.abs(a - c) <= a * 0.01) break;
  }
  return Math.round(samples.at(-1));
}

// In the editor page: counts draw calls on the renderer's own context and notes every drawn
// frame (its end, its draw calls, whether something was selected then). `kalverinBench.drawn()`
// resolves with the moment the next frame was drawn and finished by the GL.
export function installFrameCounters() {
  const canvas = document.querySelector('canvas[aria-label^="3D scene"]');
  const gl = canvas.getContext('webgl2');
  const bench = { calls: 0, frames: [], waiting: [], pixel: new Uint8Array(4) };
  for (const name of ['drawElements', 'drawArrays', 'drawElementsInstanced', 'drawArraysInstanced']) {
    const original = gl[name].bind(gl);
    gl[name] = (...args) => {
      bench.calls += 1;
      return original(...args);
    };
  }
  bench.selected = () => Boolean(document.querySelector('.fixed.bottom-2.left-2'));
  bench.drawn = () => new Promise((resolve) => bench.waiting.push(resolve));
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    request((time) => {
      const before = bench.calls;
      callback(time);
      if (bench.calls === before) return;
      bench.frames.push({ at: Date.now(), calls: bench.calls - before, selected: bench.selected() });
      if (bench.waiting.length === 0) return;
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, bench.pixel);
      const now = performance.now();
      for (const resolve of bench.waiting.splice(0)) resolve(now);
    });
  window.kalverinBench = bench;
  return true;
}

// In the page: the viewport point in the middle of a run of truss-grey pixels at the left or
// the right end of the rig, or null while none is drawn.
function trussPoint(rightmost) {
  const RUN = 8;
  const source = document.querySelector('canvas[aria-label^="3D scene"]');
  const copy = document.createElement('canvas');
  copy.width = source.width;
  copy.height = source.height;
  const context = copy.getContext('2d', { willReadFrequently: true });
  context.drawImage(source, 0, 0);
  const { data } = context.getImageData(0, 0, copy.width, copy.height);
  const grey = (x, y) => {
    const i = (y * copy.width + x) * 4;
    const [r, g, b] = [data[i], data[i + 1], data[i + 2]];
    return r >= 140 && Math.abs(r - g) <= 12 && Math.abs(g - b) <= 12;
  };
  let found = null;
  for (let y = 0; y < copy.height; y += 2) {
    for (let x = 0, run = 0; x < copy.width; x++) {
      run = grey(x, y) ? run + 1 : 0;
      if (run < RUN) continue;
      const middle = x - Math.floor(RUN / 2);
      if (!found || (rightmost ? middle > found.x : middle < found.x)) found = { x: middle, y };
    }
  }
  if (!found) return null;
  const rect = source.getBoundingClientRect();
  return { x: Math.round(rect.left + (found.x * rect.width) / copy.width), y: Math.round(rect.top + (found.y * rect.height) / copy.height) };
}

const selectionText = () => document.querySelector('.fixed.bottom-2.left-2 > div')?.innerText ?? null;

// Once the page has answered for this long after a click without showing a new selection,
// the click found nothing to select.
const MISSED_MS = 3000;

// One real click on a truss at one end of the rig, and the moment its selection is shown;
// null when there is no truss to click yet or the click found none.
async function clickTruss(app, rightmost, before) {
  const point = await app.execute(trussPoint, rightmost);
  if (!point) return null;
  const sent = Date.now();
  await pointer(app, at(point.x, point.y), { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 });
  // The page reads the selection only once it has handled the click.
  let firstAnswer = null;
  for (;;) {
    const text = await app.execute(selectionText);
    const now = Date.now();
    if (text && text !== before) return { sent, shown: now, text };
    firstAnswer ??= now;
    if (now - firstAnswer > MISSED_MS) return null;
    await sleep(50);
  }
}

// Imports the rig from the home page of a prepared data folder as a user does and waits until
// it is ready: drawn (the frames that follow no longer change) and answering input (a real
// click on a truss shows its selection). Answers the seconds from the click on "Import MVR"
// to the toast and to ready.
export async function importRig(app, { name, fixtures }) {
  await clickButton(app, 'Create or import');
  const start = Date.now();
  await clickButton(app, 'Import MVR');
  await waitForCanvas(app, name).catch(() => app.waitFor(() => document.querySelector('canvas[aria-label^="3D scene"]'), { timeout: IMPORT_TIMEOUT_MS }));
  await app.waitFor((count) => document.body.innerText.includes(`MVR imported — ${count} fixtures`), { args: [fixtures], timeout: IMPORT_TIMEOUT_MS });
  const toast = Date.now();
  await app.execute(installFrameCounters);
  await app.execute(() => window.dispatchEvent(new Event('resize')));
  const answers = [];
  let before = null;
  for (let rightmost = false; ; rightmost = !rightmost) {
    if (Date.now() - start > IMPORT_TIMEOUT_MS) throw new Error(`the rig of ${fixtures} fixtures was not ready after ${IMPORT_TIMEOUT_MS / 1000} s`);
    const answer = await clickTruss(app, rightmost, before);
    if (!answer) {
      await sleep(250);
      continue;
    }
    answers.push(answer);
    before = answer.text;
    const frames = await app.execute(() => window.kalverinBench.frames.filter((frame) => frame.selected));
    const last = frames.at(-1);
    if (!last) continue;
    const drawn = frames.find((frame) => frame.calls === last.calls && frames.slice(frames.indexOf(frame)).every((later) => later.calls === last.calls));
    if (Date.now() - drawn.at < DRAWN_QUIET_MS) continue;
    const ready = answers.find((candidate) => candidate.shown >= drawn.at);
    return { toast: (toast - start) / 1000, ready: (ready.shown - start) / 1000 };
  }
}
