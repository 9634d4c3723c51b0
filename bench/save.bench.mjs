// Saving an arena-sized show, measured in the real web view: MVR archives of 2,500 and 5,000
// fixtures are imported from the home page as a user would (the import writes the show's
// document and adds it to the index itself), then saved with Ctrl+S. Prints the time from the
// key press to "Show saved" (the file and its folder flushed to the disk, the index updated),
// for the first Ctrl+S and the median of later ones, next to `cp` of the same bytes, run in the
// same moment.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';

import { prepareDataFolder, saveKeys } from '../tests/e2e/editor-steps.mjs';
import { eventually, makeHome, sleep } from '../tests/e2e/harness.mjs';
import { SOURCE_TYPES, importRig, startAsUser, writeArenaRig } from './arena-rig.mjs';
import { median } from './invoke-session.mjs';

const SIZES = (process.env.SAVE_SIZES ?? '2500,5000').split(',').map(Number);
const SAVES = 5;
const COPIES = 5;
// The goal: a save within this many times cp of the same bytes.
const GOAL_RATIO = 2;

const TYPES = SOURCE_TYPES.map((type) => ({ ...type, spec: type.file }));

// Notes the moment of each Ctrl+S and of each "Show saved" that follows it, in the page.
function installSaveTimer() {
  const bench = { pressed: [], saved: [] };
  window.addEventListener('keydown', (event) => (event.ctrlKey && event.key === 's' ? bench.pressed.push(performance.now()) : undefined), true);
  new MutationObserver((records) => {
    for (const record of records) {
      for (const node of record.addedNodes) if (node.textContent?.includes('Show saved')) bench.saved.push(performance.now());
    }
  }).observe(document.body, { childList: true, subtree: true });
  window.kalverinSaveBench = bench;
  return true;
}

// One Ctrl+S, waited for: milliseconds from the key press to "Show saved".
async function timedSave(app) {
  const before = await app.execute(() => window.kalverinSaveBench.saved.length);
  await saveKeys(app);
  await app.waitFor((count) => window.kalverinSaveBench.saved.length > count, { args: [before], timeout: 120000 });
  return app.execute(() => {
    const { pressed, saved } = window.kalverinSaveBench;
    return saved.at(-1) - pressed.at(-1);
  });
}

// Milliseconds `cp` takes to write the same bytes beside them.
function copyMilliseconds(path) {
  const start = performance.now();
  execFileSync('cp', [path, `${path}.copy`]);
  return performance.now() - start;
}

async function measure(fixtures) {
  const home = makeHome();
  const data = join(home, 'lighting');
  const name = `rig-${fixtures}`;
  const documentPath = join(data, 'KALVERIN_data', 'shows', 'json', `${name}.json`);
  const answers = join(home, 'dialog-answers.json');
  writeFileSync(answers, JSON.stringify({ open: writeArenaRig(join(home, 'rigs'), name, fixtures, TYPES) }));
  const indexPath = join(data, 'KALVERIN_data', 'shows', 'shows-index.json');
  const listed = () => existsSync(indexPath) && JSON.parse(readFileSync(indexPath, 'utf8')).shows.some((show) => show.jsonUrl === documentPath);
  const app = await startAsUser(home, { KALVERIN_TEST_DIALOG_ANSWERS: answers });
  try {
    await prepareDataFolder(app, data);
    await importRig(app, { name, fixtures });
    await eventually(listed, "the import's own save", 120000);
    await sleep(1000);
    await app.execute(installSaveTimer);
    const first = await timedSave(app);
    const later = [];
    const copies = [];
    for (let i = 0; i < SAVES; i++) {
      await sleep(1000);
      later.push(await timedSave(app));
      copies.push(copyMilliseconds(documentPath));
    }
    for (let i = copies.length; i < COPIES; i++) copies.push(copyMilliseconds(documentPath));
    return { fixtures, megabytes: statSync(documentPath).size / 2 ** 20, first, later: median(later), copy: median(copies) };
  } finally {
    await app.quit();
  }
}

const rows = [];
for (const fixtures of SIZES) rows.push(await measure(fixtures));
const columns = [
  ['fixtures', (row) => row.fixtures],
  ['file MiB', (row) => row.megabytes.toFixed(1)],
  ['first Ctrl+S ms', (row) => row.first.toFixed(0)],
  [`save ms (median of ${SAVES})`, (row) => row.later.toFixed(0)],
  ['cp ms', (row) => row.copy.toFixed(1)],
  ['save/cp', (row) => (row.later / row.copy).toFixed(1)],
  [`within ${GOAL_RATIO}×`, (row) => (row.later <= GOAL_RATIO * row.copy ? 'yes' : 'NO')]
];
console.log('Ctrl+S to "Show saved" in the real web view, the program started as a user starts it, next to cp of the same bytes');
console.log(columns.map(([heading]) => heading).join('  '));
for (const row of rows) console.log(columns.map(([heading, value]) => String(value(row)).padStart(heading.length)).join('  '));
process.exit(0);
