// What the benchmarks in the real web view share: arena rigs written as MVR archives, the
// program started as a user starts it, its web process, and the wait until an imported rig is
// drawn and the page answers a click.
import { execFileSync } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { clickButton, saveKeys, waitForCanvas } from '../tests/e2e/editor-steps.mjs';
import { at, pointer } from '../tests/e2e/fixture-show.mjs';
import { App, binary, sleep, testDataDir } from '../tests/e2e/harness.mjs';
import { arenaDescription, boxGltf, storedZip } from '../tests/e2e/mvr-builder.mjs';
import { catchRendererWhileOpening, wrapForSplit } from './frame-split.mjs';
import { installFrameCounters, scriptMsOf } from './page-frames.mjs';

// The prefix of the page's marks of the steps of opening a show (ui/src/lib/services/load-marks.ts).
const LOAD_MARK_PREFIX = 'show load: ';

// The real fixture types of the test data.
export const SOURCE_TYPES = [
  { file: 'Robe_Lighting@Robin_MMX_Blade@2023-07-25__Beam_revision.gdtf', mode: 'Mode 1 - Standard' },
  { file: 'Robe_Lighting@Robin_Tetra2@04062021.gdtf', mode: 'Mode 1-Wash' }
];
export const TRUSSES = 100;
// The fixtures' layers, Rig 1 to Rig 5, the fixtures dealt out among them in turn.
export const LAYERS = 5;
export const TYPE_COUNT = 25;
// The real fixture types copied under 25 names.
export const ARENA_TYPES = Array.from({ length: TYPE_COUNT }, (_, k) => ({
  ...SOURCE_TYPES[k % SOURCE_TYPES.length],
  spec: `Bench@Type_${String(k + 1).padStart(2, '0')}.gdtf`
}));
const IMPORT_TIMEOUT_MS = 600000;
const SETTLE_MS = 60000;
// The rig is taken as drawn once its picture has not changed for this long.
const DRAWN_QUIET_MS = 8000;

// `types`: {spec, file, mode}, each spec a copy of the file under its own name.
export function writeArenaRig(folder, name, fixtures, types) {
  mkdirSync(folder, { recursive: true });
  const path = join(folder, `${name}.mvr`);
  const scene = arenaDescription({ types, fixtures, trusses: TRUSSES, layers: LAYERS });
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
// (WEBKIT_SKIA_ENABLE_CPU_RENDERING). `program` is the executable, the build's own by default.
export function startAsUser(home, env = {}, program = binary) {
  return App.start({ home, program, env: { WEBKIT_SKIA_ENABLE_CPU_RENDERING: undefined, ...env } });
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

const ARENA_HEAP_BYTES = 64 * 2 ** 20;

// The web process's resident memory by where it lies, in MiB: files mapped (libraries, fonts),
// the C library's main heap (what the main thread allocates with malloc: the GL's state and
// objects, its compiled shaders, the 2D drawing and GLib), the C library's heaps of other
// threads (each a 64 MiB-aligned heap whose unused part is mapped inaccessible: the software
// rasteriser's threads above all), and the other anonymous memory (the script heap and the
// web engine's own allocators: the page's objects and its document).
export function memoryByKind(driverPid) {
  const maps = [];
  for (const line of readFileSync(`/proc/${webProcess(driverPid).pid}/smaps`, 'utf8').split('\n')) {
    const mapping = line.match(/^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \S+\s*(.*)$/);
    if (mapping) maps.push({ start: parseInt(mapping[1], 16), end: parseInt(mapping[2], 16), perms: mapping[3], name: mapping[4], kB: 0 });
    const rss = line.match(/^Rss:\s+(\d+) kB/);
    if (rss && maps.length) maps.at(-1).kB = Number(rss[1]);
  }
  const kinds = { files: 0, mainHeap: 0, threadHeaps: 0, engine: 0 };
  maps.forEach((map, i) => {
    const next = maps[i + 1];
    const threadHeap = map.start % ARENA_HEAP_BYTES === 0 && map.perms === 'rw-p' && next?.start === map.end && next.perms === '---p' && next.end - map.start === ARENA_HEAP_BYTES;
    if (map.name === '[heap]') kinds.mainHeap += map.kB;
    else if (map.name.startsWith('/')) kinds.files += map.kB;
    else if (map.name === '' && threadHeap) kinds.threadHeaps += map.kB;
    else if (map.name === '') kinds.engine += map.kB;
  });
  return Object.fromEntries(Object.entries(kinds).map(([kind, kB]) => [kind, Math.round(kB / 1024)]));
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

// In the page: the last frame of the 3D view, as image data.
export function viewPicture() {
  const source = document.querySelector('canvas[aria-label^="3D scene"]');
  const copy = document.createElement('canvas');
  copy.width = source.width;
  copy.height = source.height;
  const context = copy.getContext('2d', { willReadFrequently: true });
  context.drawImage(source, 0, 0);
  return context.getImageData(0, 0, copy.width, copy.height);
}

// In the page: the viewport point in the middle of a run of truss-grey pixels at the left or
// the right end of the rig, or null while none is drawn. `picture` is viewPicture.
export function trussPoint(rightmost, picture) {
  const RUN = 8;
  const source = document.querySelector('canvas[aria-label^="3D scene"]');
  const image = picture();
  const { data } = image;
  const grey = (x, y) => {
    const i = (y * image.width + x) * 4;
    const [r, g, b] = [data[i], data[i + 1], data[i + 2]];
    return r >= 140 && Math.abs(r - g) <= 12 && Math.abs(g - b) <= 12;
  };
  let found = null;
  for (let y = 0; y < image.height; y += 2) {
    for (let x = 0, run = 0; x < image.width; x++) {
      run = grey(x, y) ? run + 1 : 0;
      if (run < RUN) continue;
      const middle = x - Math.floor(RUN / 2);
      if (!found || (rightmost ? middle > found.x : middle < found.x)) found = { x: middle, y };
    }
  }
  if (!found) return null;
  const rect = source.getBoundingClientRect();
  return { x: Math.round(rect.left + (found.x * rect.width) / image.width), y: Math.round(rect.top + (found.y * rect.height) / image.height) };
}

const selectionText = () => document.querySelector('.fixed.bottom-2.left-2 > div')?.innerText ?? null;

// Once the page has answered for this long after a click without showing a new selection,
// the click found nothing to select.
const MISSED_MS = 3000;

// One real click at a point of the view, and the moment a selection is shown, or the moment the
// click was given up as missed.
export async function clickToSelect(app, point) {
  const sent = Date.now();
  await pointer(app, at(point.x, point.y), { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 });
  // The page reads the selection only once it has handled the click.
  let firstAnswer = null;
  for (;;) {
    const text = await app.execute(selectionText);
    const now = Date.now();
    if (text) return { sent, shown: now, text };
    firstAnswer ??= now;
    if (now - firstAnswer > MISSED_MS) return { sent, missed: now };
    await sleep(50);
  }
}

// A click on the view's empty corner lets go of the selection.
export async function clearSelection(app) {
  const corner = await app.execute(() => {
    const rect = document.querySelector('canvas[aria-label^="3D scene"]').getBoundingClientRect();
    return { x: Math.round(rect.left + 8), y: Math.round(rect.bottom - 8) };
  });
  await pointer(app, at(corner.x, corner.y), { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 });
  await app.waitFor(() => !window.kalverinBench.selected(), { timeout: 120000 });
}

// The steps the page marked while it opened the show, each as milliseconds since `start`.
function loadSteps(prefix, start) {
  return performance
    .getEntriesByType('mark')
    .filter((mark) => mark.name.startsWith(prefix))
    .map((mark) => ({ step: mark.name.slice(prefix.length), ms: performance.timeOrigin + mark.startTime - start }));
}

// The part of ready in which the page waited for the bench rather than worked: from the last
// frame it drew before the press of the click that ready answers (the bench looking for a
// truss in the picture and sending the click) to the press reaching the page, and from the
// frame that drew the selection to the bench reading the selection shown.
function benchWaitMs({ frames, presses, shown, drawn, ready }) {
  const press = presses.find((at) => at >= shown.sent) ?? shown.sent;
  const before = frames.findLast((frame) => frame.at <= press)?.at ?? press;
  return Math.max(0, press - before) + (ready - drawn.at);
}

// After the page was asked to open a show at `start` (the page's clock): waits until it is
// ready, drawn (the frames that follow no longer change) and answering input (a real click on
// a truss shows its selection): ready is the end of the first of those frames that draws the
// selection of a click. Answers the milliseconds from `start` to ready, to the first
// frame with the selection and to each step the page marked; the frames drawn until ready
// (their count and the milliseconds spent drawing them); the milliseconds within ready that the
// page waited for the bench (see benchWaitMs); and once the work after ready has settled, the
// longest time from ready on that the page drew no frame.
async function waitUntilReady(app, start, what) {
  await app.waitFor(installFrameCounters, { args: [wrapForSplit], timeout: IMPORT_TIMEOUT_MS });
  // The rig is looked for once the page has drawn the built show.
  await app.waitFor((mark) => performance.getEntriesByName(mark).length > 0, { args: [`${LOAD_MARK_PREFIX}first frame`], timeout: IMPORT_TIMEOUT_MS });
  const answers = [];
  const clicks = [];
  // The same truss is clicked each time, found once in the picture, its selection let go of
  // in between, so that every frame showing the selection draws alike once the rig is
  // complete; a missed click looks for a truss at the other end of the rig next.
  let point = null;
  for (let rightmost = false; ; ) {
    if (Date.now() - start > IMPORT_TIMEOUT_MS) throw new Error(`${what} was not ready after ${IMPORT_TIMEOUT_MS / 1000} s`);
    point ??= await app.execute(trussPoint, rightmost, viewPicture);
    const answer = point && (await clickToSelect(app, point));
    if (answer) clicks.push(answer);
    if (!answer?.shown) {
      point = null;
      rightmost = !rightmost;
      await sleep(250);
      continue;
    }
    answers.push(answer);
    const frames = await app.execute(() => window.kalverinBench.frames);
    const selected = frames.filter((frame) => frame.selected);
    const last = selected.at(-1);
    const drawn = last && selected.find((frame) => frame.calls === last.calls && selected.slice(selected.indexOf(frame)).every((later) => later.calls === last.calls));
    if (!drawn || Date.now() - drawn.at < DRAWN_QUIET_MS) {
      await clearSelection(app);
      continue;
    }
    // Ready once that frame, which draws a selection the page has shown, is drawn.
    const shown = answers.findLast((candidate) => candidate.shown <= drawn.at) ?? answers.find((candidate) => candidate.shown >= drawn.at);
    const ready = Math.max(drawn.at, shown.shown);
    const { steps, ticks, presses, work } = await app.execute(
      (steps, prefix, start, ready) => {
        const bench = window.kalverinBench;
        bench.stopTicks = true;
        const work = bench.work.filter((frame) => frame.calls > 0 && frame.at <= ready);
        return { steps: steps(prefix, start), ticks: bench.ticks, presses: bench.presses, work };
      },
      loadSteps,
      LOAD_MARK_PREFIX,
      start,
      ready
    );
    const untilReady = frames.filter((frame) => frame.at <= ready);
    const after = ticks.filter((tick) => tick >= ready);
    const gaps = after.slice(1).map((tick, i) => ({ at: after[i], ms: tick - after[i] }));
    const longestGap = gaps.reduce((longest, gap) => (gap.ms > longest.ms ? gap : longest), { at: ready, ms: 0 });
    return {
      ready: ready - start,
      selectedFrame: drawn.at - start,
      steps,
      frames: untilReady.length,
      drawingMs: untilReady.reduce((sum, frame) => sum + frame.at - frame.start, 0),
      // Of the drawing, the frames' script: their callbacks less the time inside the draw calls.
      framesScriptMs: work.reduce((sum, frame) => sum + scriptMsOf(frame), 0),
      benchWaitMs: benchWaitMs({ frames, presses, shown, drawn, ready }),
      longestGapMs: longestGap.ms,
      // What happened until the end of the wait, in milliseconds from `start`.
      trace: [
        ...steps.map(({ step, ms }) => ({ ms, what: step })),
        ...frames.map((frame) => ({ ms: frame.start - start, what: `frame of ${frame.calls} draws, ${Math.round(frame.at - frame.start)} ms${frame.selected ? ', selection shown' : ''}` })),
        ...clicks.map((click) => ({ ms: click.sent - start, what: click.shown ? `click, its selection shown after ${click.shown - click.sent} ms` : `click, missed after ${click.missed - click.sent} ms` })),
        { ms: ready - start, what: 'ready' },
        { ms: longestGap.at - start, what: `the longest time without a frame from ready on begins: ${Math.round(longestGap.ms)} ms` }
      ].sort((a, b) => a.ms - b.ms)
    };
  }
}

// Ctrl+S until "Show saved" (a first save answered through the save dialog).
export async function saveShow(app) {
  const before = await app.execute(() => document.body.innerText.split('Show saved').length);
  await saveKeys(app);
  await app.waitFor((count) => document.body.innerText.split('Show saved').length > count, { args: [before], timeout: 120000 });
}

// Imports the rig from the home page of a prepared data folder as a user does and waits until
// it is ready (see waitUntilReady). Answers the seconds from the click on "Import MVR" to the
// toast and to ready, with the figures of waitUntilReady.
export async function importRig(app, { name, fixtures }) {
  await clickButton(app, 'Create or import');
  await app.waitFor(() => [...document.querySelectorAll('button')].some((b) => b.innerText.trim() === 'Import MVR'));
  const start = await app.execute(() => {
    [...document.querySelectorAll('button')].find((b) => b.innerText.trim() === 'Import MVR').click();
    return performance.timeOrigin + performance.now();
  });
  await catchRendererWhileOpening(app);
  await waitForCanvas(app, name).catch(() => app.waitFor(() => document.querySelector('canvas[aria-label^="3D scene"]'), { timeout: IMPORT_TIMEOUT_MS }));
  await app.waitFor(installFrameCounters, { args: [wrapForSplit], timeout: IMPORT_TIMEOUT_MS });
  await app.waitFor((count) => document.body.innerText.includes(`MVR imported — ${count} fixtures`), { args: [fixtures], timeout: IMPORT_TIMEOUT_MS });
  const toast = Date.now();
  const figures = await waitUntilReady(app, start, `the rig of ${fixtures} fixtures`);
  return { ...figures, clicked: start, toast: (toast - start) / 1000, ready: figures.ready / 1000 };
}

// Opens the named show from the home page's list as a user does and waits until it is ready
// (see waitUntilReady); answers the seconds from the click on its "Open" to ready, with the
// figures of waitUntilReady.
export async function openListedShow(app, name) {
  await app.navigate('/');
  const open = (title) => {
    const row = [...document.querySelectorAll('tr')].find((candidate) => candidate.innerText.includes(title));
    return row?.querySelector('a[aria-label="Open"]') ?? null;
  };
  await app.waitFor(open, { args: [name], timeout: 60000 });
  const start = await app.execute(
    (title, find) => {
      find(title).click();
      return performance.timeOrigin + performance.now();
    },
    name,
    open
  );
  await catchRendererWhileOpening(app);
  const figures = await waitUntilReady(app, start, `the show ${name}`);
  return { ...figures, clicked: start, ready: figures.ready / 1000 };
}

// A show of `objects` objects made from a saved arena show: its rig copied again and again
// further back (trusses and fixtures, each copy with a uuid and fixture ID of its own, its
// patch shared) until the show holds that many objects, every copied fixture rigged on the
// copy of its truss where it hangs. The copies carry no fixture-type model, so they show the
// fixture placeholder.
export function largeShowFrom(document, objects) {
  const trusses = document.objects.filter((record) => record.type === 'MVRTruss');
  const fixtures = document.objects.filter((record) => record.type === 'MVRFixture');
  const copies = [];
  const full = () => document.objects.length + copies.length >= objects;
  const moved = ([x, y, z], copy) => [x, y, z - copy * 45];
  for (let copy = 1; !full(); copy++) {
    const trussCopies = trusses.map((record) => ({ ...record, id: randomUUID(), position: moved(record.position, copy) }));
    copies.push(...trussCopies.slice(0, objects - document.objects.length - copies.length));
    fixtures.forEach((record, i) => {
      if (full()) return;
      const number = record.fixtureIDNumeric + copy * fixtures.length;
      const truss = trussCopies[i % trussCopies.length];
      const position = moved(record.position, copy);
      copies.push({
        ...record,
        id: randomUUID(),
        position,
        fixtureIDNumeric: number,
        fixtureID: String(number),
        rigging: { trussUuid: truss.id, localPosition: position.map((value, axis) => value - truss.position[axis]), localRotation: record.rotation.slice(0, 3) }
      });
    });
  }
  return { ...document, objects: [...document.objects, ...copies] };
}
