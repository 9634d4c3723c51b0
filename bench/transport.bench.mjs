// How bytes and large answers reach the page in the real program under Xvfb: a 20 MB
// model member, 50 MB written from the page, the 40 MB zero member of a 41 KB archive,
// the online library's 11,811-revision list and a 9 MB import_mvr answer. Beside them in
// one run: `unzip -p`, `cp`, the command-line driver and the page's own JSON.parse; the
// memory of both processes, the page's frames and the GUI thread's answers to the driver.
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';

import { App, makeHome, programOf, webProcessesOf } from '../tests/e2e/harness.mjs';
import { ACCOUNT, onlineAppOptions, startFakeGdtfShare } from '../tests/e2e/fake-gdtf-share.mjs';
import { sceneDescription, storedZip, zipArchive } from '../tests/e2e/mvr-builder.mjs';
import { median, startInvokeSession } from './invoke-session.mjs';

const MiB = 1 << 20;
const RUNS = 3;
const IMPORT_FIXTURES = 27000;

const fmt = (seconds) => `${seconds.toFixed(3)} s`;

// Model-like bytes: floats that compress about as well as a mesh's.
function meshBytes(size) {
  const bytes = Buffer.alloc(size);
  let state = 7;
  for (let i = 0; i + 4 <= size; i += 4) {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    bytes.writeFloatLE(((state >>> 0) % 1000) / 100, i);
  }
  return bytes;
}

function shellSeconds(command) {
  const start = performance.now();
  execFileSync('sh', ['-c', command]);
  return (performance.now() - start) / 1000;
}

// --- The processes: the program the driver started and its web process. ---
function programProcesses(app) {
  const ui = programOf(app);
  const [web] = webProcessesOf(ui);
  if (!web) throw new Error('the program has no web process');
  return { ui, web: web.pid };
}

const statusField = (pid, field) => {
  const line = readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith(`${field}:`));
  return Number(line.split(/\s+/)[1]) * 1024;
};
const shmem = () => {
  const line = readFileSync('/proc/meminfo', 'utf8').split('\n').find((l) => l.startsWith('Shmem:'));
  return Number(line.split(/\s+/)[1]) * 1024;
};

// Memory of both processes and of the memory files between them, sampled every 5 ms:
// the private memory of each process plus the system's shared memory.
function memorySampler({ ui, web }) {
  const total = () => statusField(ui, 'RssAnon') + statusField(web, 'RssAnon') + shmem();
  const start = total();
  let peak = start;
  const timer = setInterval(() => (peak = Math.max(peak, total())), 5);
  return () => {
    clearInterval(timer);
    peak = Math.max(peak, total());
    return peak - start;
  };
}

// --- What the page and the window do meanwhile. ---
// Starts `job` in the page with frames recorded; the GUI thread meanwhile answers the
// driver's window queries, whose longest wait is the longest the window was held.
async function measured(app, pids, job, ...args) {
  const memory = pids ? memorySampler(pids) : null;
  await app.execute(
    (run, args) => {
      const frames = [];
      window.benchDone = false;
      window.benchFrames = frames;
      window.benchArrived = null;
      // The job starts on the first frame, so frames before and after its first step count.
      const tick = (time) => {
        frames.push(time);
        if (frames.length === 1) {
          const start = performance.now();
          run(...args)
            .then(
              (result) => (window.benchResult = { ms: performance.now() - start, result }),
              (error) => (window.benchResult = { error: String(error) })
            )
            .finally(() => (window.benchDone = true));
        }
        if (!window.benchDone) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
      return true;
    },
    job,
    args
  );
  let longestWindowAnswer = 0;
  for (let i = 0; ; i++) {
    const start = performance.now();
    await app.request('GET', app.session('/window/rect'));
    longestWindowAnswer = Math.max(longestWindowAnswer, performance.now() - start);
    if (i % 5 === 4 && (await app.execute(() => window.benchDone))) break;
  }
  const peak = memory ? memory() : null;
  const outcome = await app.execute(() => {
    const frames = window.benchFrames;
    const longestGap = (times) => times.slice(1).reduce((gap, time, i) => Math.max(gap, time - times[i]), 0);
    // Until the answer's text is in the page, before the page parses it (jobs that mark it).
    const arrived = window.benchArrived;
    const untilArrival = arrived === null ? null : longestGap([...frames.filter((time) => time <= arrived), arrived]);
    return { ...window.benchResult, longestFrameGap: longestGap(frames), untilArrival, frames: frames.length };
  });
  if (outcome.error) throw new Error(outcome.error);
  await app.execute(() => {
    delete window.benchKept;
    return true;
  });
  return {
    seconds: outcome.ms / 1000,
    result: outcome.result,
    longestFrameGap: outcome.longestFrameGap,
    untilArrival: outcome.untilArrival,
    longestWindowAnswer,
    peak
  };
}

// The page's side of a call, as its shell module does it: the bridge, then the answer's
// text parsed and its bytes put in place. The answer is kept until the figures are taken.
function pageCall(kind, name, args, fill) {
  const bytes = fill ? window.benchPayload : null;
  return window.__kalverinBridge.call(kind, name, JSON.stringify(args), bytes).then(({ text, bytes }) => {
    window.benchArrived = performance.now();
    const answer = JSON.parse(text);
    window.benchKept = { answer, bytes: bytes && new Uint8Array(bytes) };
    window.benchText = text;
    return { size: bytes ? bytes.byteLength : text.length };
  });
}

// The run of median time among measured runs.
const medianRun = (runs) => [...runs].sort((a, b) => a.seconds - b.seconds)[Math.floor(runs.length / 2)];

// The goal for a large answer: in the page within 1.5 x the driver's time plus the
// page's own JSON.parse of the same text (the last one received).
async function printAnswerGoal(app, title, what, driver, runs) {
  const page = medianRun(runs);
  const parse = await app.execute(() => {
    const start = performance.now();
    JSON.parse(window.benchText);
    return (performance.now() - start) / 1000;
  });
  const budget = 1.5 * driver + parse;
  console.log(`${title} (a ${(page.result.size / MiB).toFixed(1)} MiB answer)`);
  console.log(
    `  ${what}: driver ${fmt(driver)} | page ${fmt(page.seconds)} | the page's JSON.parse ${fmt(parse)}` +
      ` | goal <= 1.5 x driver + parse = ${fmt(budget)}: ${page.seconds <= budget ? 'met' : 'not met'}`
  );
  console.log(figures('while it arrives', page));
}

// The frame gap until the answer is in the page stands beside the whole one, which also
// holds the page's own JSON.parse of it.
const figures = (what, m) =>
  `  ${what}: longest frame gap ${m.longestFrameGap.toFixed(0)} ms` +
  (m.untilArrival === null ? '' : ` (until the answer is in the page ${m.untilArrival.toFixed(0)} ms, goal <= 100 ms)`) +
  `, longest wait of the GUI thread's answers ${m.longestWindowAnswer.toFixed(0)} ms`;

// The native command time: calls in one command-line driver session, from the first
// request to the last answer (the driver's start-up left out).
async function driverSeconds(flags, calls) {
  const session = startInvokeSession(flags);
  try {
    await session.call('greet', { name: 'bench' });
    let seconds = 0;
    for (const { cmd, args } of calls) seconds += await session.call(cmd, args);
    return seconds;
  } finally {
    await session.end();
  }
}

// The median of `RUNS` driver sessions, one after another.
async function driverMedian(flags, calls) {
  const times = [];
  for (let i = 0; i < RUNS; i++) times.push(await driverSeconds(flags, calls));
  return median(times);
}

// --- The run. ---
const home = makeHome();
const service = await startFakeGdtfShare();
const app = await App.start(onlineAppOptions(service, { home }));
try {
  const pids = programProcesses(app);

  // Goal 1: a 20 MB model member into the page.
  const model = join(home, 'model.gdtf');
  writeFileSync(model, zipArchive([{ name: 'models/gltf/head.glb', data: meshBytes(20 * MiB) }], { deflate: true }));
  const unzip = [];
  const reads = [];
  for (let i = 0; i < RUNS; i++) {
    unzip.push(shellSeconds(`unzip -p '${model}' models/gltf/head.glb > /dev/null`));
    reads.push(await measured(app, pids, pageCall, 'invoke', 'read_gdtf_file', { gdtfPath: model, filePath: 'models/gltf/head.glb' }));
  }
  const read = medianRun(reads);
  console.log(`20 MB model member (a ${(readFileSync(model).length / MiB).toFixed(1)} MiB archive)`);
  console.log(
    `  into the page: unzip -p ${fmt(median(unzip))} | page ${fmt(read.seconds)} (${(read.seconds / median(unzip)).toFixed(2)}x, goal <= 2x)` +
      ` | peak memory of both processes ${(read.peak / MiB).toFixed(1)} MiB (${(read.peak / (20 * MiB)).toFixed(2)}x, goal <= 3x)`
  );
  console.log(figures('while it crosses', read));

  // Goal 3: the 40 MB zero member of a 41 KB archive, refused before it is decoded.
  const zeros = join(home, 'zeros.gdtf');
  writeFileSync(zeros, zipArchive([{ name: 'models/zeros.glb', data: Buffer.alloc(40 * MiB) }], { deflate: true }));
  console.log(`40 MB zero member (a ${(readFileSync(zeros).length / 1000).toFixed(0)} KB archive)`);
  const zero = await measured(app, pids, pageCall, 'invoke', 'read_gdtf_file', { gdtfPath: zeros, filePath: 'models/zeros.glb' }).catch(
    (error) => ({ refusal: error.message })
  );
  if (zero.refusal) {
    console.log(`  refused: ${zero.refusal}`);
  } else {
    console.log(
      `  into the page: ${fmt(zero.seconds)}, ${zero.result.size} bytes | peak memory of both processes ${(zero.peak / MiB).toFixed(1)} MiB` +
        ` (${(zero.peak / (40 * MiB)).toFixed(2)}x, goal <= 3x)`
    );
    console.log(figures('while it crosses', zero));
  }

  // Goal 2: 50 MB from the page into a file.
  const source = join(home, 'copy-source.pdf');
  writeFileSync(source, meshBytes(50 * MiB));
  const plot = join(home, 'plot.pdf');
  await app.execute((size) => {
    const bytes = new Uint8Array(size);
    for (let i = 0; i < size; i += 4096) bytes[i] = i & 255;
    window.benchPayload = bytes;
    return true;
  }, 50 * MiB);
  const copies = [];
  const writes = [];
  for (let i = 0; i < RUNS; i++) {
    copies.push(shellSeconds(`rm -f '${home}/copy.pdf' && cp '${source}' '${home}/copy.pdf'`));
    writes.push(await measured(app, null, pageCall, 'plugin', 'fs.write_file', { path: plot, data: { $bytes: true } }, true));
  }
  const write = medianRun(writes);
  const written = readFileSync(plot).length;
  console.log('50 MB from the page to a file');
  console.log(
    `  write: cp ${fmt(median(copies))} | page ${fmt(write.seconds)} (${(write.seconds / median(copies)).toFixed(2)}x, goal <= 2x)` +
      ` | ${written} bytes written; the call's JSON text ${JSON.stringify({ path: plot, data: { $bytes: true } }).length} bytes`
  );
  console.log(figures('while it crosses', write));
  await app.execute(() => delete window.benchPayload);

  // The online library's 11,811-revision list, login then list, in the page and in the driver.
  const listCalls = [
    { cmd: 'gdtf_login', args: ACCOUNT },
    { cmd: 'gdtf_get_list', args: {} }
  ];
  const nativeList = await driverMedian([`--gdtf-share-url=${service.baseUrl}`], listCalls);
  const pageLists = [];
  for (let i = 0; i < RUNS; i++) {
    pageLists.push(
      await measured(app, pids, async (calls) => {
        let size = 0;
        for (const { cmd, args } of calls) {
          const { text } = await window.__kalverinBridge.call('invoke', cmd, JSON.stringify(args), null);
          window.benchArrived = performance.now();
          window.benchKept = JSON.parse(text);
          window.benchText = text;
          size = text.length;
        }
        return { size };
      }, listCalls)
    );
  }
  await printAnswerGoal(app, `${service.list.length}-revision list`, 'login and list', nativeList, pageLists);

  // A 9 MB import_mvr answer.
  const mvr = join(home, 'large.mvr');
  const scene = sceneDescription({ spec: 'Maker@Spot.gdtf', mode: 'Standard', fixtures: IMPORT_FIXTURES });
  writeFileSync(mvr, storedZip([{ name: 'GeneralSceneDescription.xml', data: Buffer.from(scene) }]));
  const importArgs = { filePath: mvr, onProgress: { __channel: 999999 } };
  const nativeImport = await driverMedian([], [{ cmd: 'import_mvr', args: importArgs }]);
  const imports = [];
  for (let i = 0; i < RUNS; i++) imports.push(await measured(app, pids, pageCall, 'invoke', 'import_mvr', importArgs));
  await printAnswerGoal(app, `import_mvr of ${IMPORT_FIXTURES} fixtures`, 'import', nativeImport, imports);

  // The same window at rest, for scale.
  const idle = await measured(app, null, () => new Promise((resolve) => setTimeout(() => resolve({}), 1000)));
  console.log(figures('at rest for 1 s (for scale)', idle));
} finally {
  await app.quit();
  await service.stop();
}
