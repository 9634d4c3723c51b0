// The GDTF Share browser in the real web view against the harness's fake service. From the
// login click until the list is usable (first rows shown, "Next" enabled), with a list of the
// real library's size and with a small one, side by side in one program: the longest gap
// between the page's frames (its own parsing, normalising and indexing included), when the
// list page first shows and the longest gap until then, and the time to the usable list
// beside the native list call plus one parse of its text in the page, both timed in the same
// rounds as the logins, so that a machine busy with other work weighs on all alike. Then
// paging, filtering and scrolling the large list. Runs with and without the test-only
// rendering switch.
import { performance } from 'node:perf_hooks';

import { onlineAppOptions, ACCOUNT, startFakeGdtfShare } from '../tests/e2e/fake-gdtf-share.mjs';
import { App } from '../tests/e2e/harness.mjs';
import { fill } from '../tests/e2e/page-controls.mjs';
import { median, startInvokeSession } from './invoke-session.mjs';

const RUNS = 7;
const PAGE_TURNS = 20;
const LARGE = 11811;
const SMALL = 60;
const GAP_GOAL_RATIO = 1.25;
const GAP_GOAL_MS = 300;
const USABLE_GOAL_RATIO = 1.5;

const ms = (value) => `${value.toFixed(0)} ms`;
const stats = (values) => `median ${ms(median(values))}, min ${ms(Math.min(...values))}, max ${ms(Math.max(...values))} (${values.length} runs)`;
const row = (label, values) => console.log(`${label}: ${stats(values)}`);
const verdict = (met) => (met ? 'met' : 'NOT met');

// The driver's time for a list call in a logged-in session, its start-up left out.
async function nativeList(service) {
  const session = startInvokeSession([`--gdtf-share-url=${service.baseUrl}`], { PATH: process.env.PATH, no_proxy: '127.0.0.1' });
  try {
    await session.call('gdtf_login', ACCOUNT);
    return (await session.call('gdtf_get_list')) * 1000;
  } finally {
    await session.end();
  }
}

// In the page: does `action` ({click: label} or {select: [selector, value]}), then draws frame
// after frame until the page's text holds `text` (and, with `state`, that state holds).
// Answers, from the action, when `firstState` first held and the longest frame gap until
// then, when the page's document held the result, when the first frame after it was drawn,
// and the longest gap between frames meanwhile.
function measureInPage(app, action, { text = '', state = null, firstState = null } = {}) {
  return app.executeAsync(
    (action, text, state, firstState) =>
      new Promise((resolve, reject) => {
        const check = (name) => {
          if (name === 'listPage') return [...document.querySelectorAll('button')].some((b) => b.innerText.trim() === 'Refresh');
          if (name === 'usable') {
            const next = [...document.querySelectorAll('button')].find((b) => b.innerText.trim() === 'Next');
            return Boolean(next && !next.disabled && document.querySelector('tbody tr'));
          }
          return true;
        };
        const done = () => document.body.innerText.includes(text) && (!state || check(state));
        const start = performance.now();
        let updated = null;
        let first = null;
        let gap = 0;
        let firstGap = null;
        const watcher = new MutationObserver(() => {
          if (updated === null && done()) updated = performance.now() - start;
        });
        watcher.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
        let last = start;
        const frame = (now) => {
          gap = Math.max(gap, now - last);
          last = now;
          if (first === null && firstState && check(firstState)) {
            first = now - start;
            firstGap = gap;
          }
          if (done()) {
            watcher.disconnect();
            resolve({ updated: updated ?? now - start, shown: now - start, gap, first, firstGap });
          } else if (now - start > 120000) reject(new Error(`"${text}" not shown within 120 s`));
          else requestAnimationFrame(frame);
        };
        if (action.click) {
          const button = [...document.querySelectorAll('button')].find((b) => b.innerText.trim() === action.click);
          if (!button || button.disabled) return reject(new Error(`no enabled button ${action.click}`));
          button.click();
        } else {
          const field = document.querySelector(action.select[0]);
          field.value = action.select[1];
          field.dispatchEvent(new Event('change', { bubbles: true }));
        }
        requestAnimationFrame(frame);
      }),
    action,
    text,
    state,
    firstState
  );
}

const footer = (count) => `Affichage 1 à 50 sur ${count} fixture(s)`;

// A fresh page of the browser, its form filled; answers the measured login.
async function loginRun(app, service, count) {
  service.setListSize(count);
  await app.navigate('/gdtf-browser');
  await app.waitFor(() => document.querySelector('input[placeholder="gdtf-share_username"]'), { timeout: 30000 });
  await app.execute(fill, 'input[placeholder="gdtf-share_username"]', ACCOUNT.user);
  await app.execute(fill, 'input[type="password"]', ACCOUNT.password);
  return measureInPage(app, { click: 'Login' }, { text: footer(count), state: 'usable', firstState: 'listPage' });
}

// One JSON.parse of the list's text in the page, the text fetched through the bridge first.
const parseInPage = (app) =>
  app.executeAsync(async () => {
    const answer = await window.__kalverinBridge.call('invoke', 'gdtf_get_list', '{}', null);
    const start = performance.now();
    JSON.parse(answer.text);
    return performance.now() - start;
  });

// Each round: the native list call, a login with each list, one parse in the page.
async function benchLogins(app, service) {
  const runs = { [SMALL]: [], [LARGE]: [] };
  const bytes = {};
  const natives = [];
  const parses = [];
  for (let i = 0; i < RUNS; i++) {
    service.setListSize(LARGE);
    natives.push(await nativeList(service));
    for (const count of [SMALL, LARGE]) {
      runs[count].push(await loginRun(app, service, count));
      bytes[count] = service.listBytes;
    }
    parses.push(await parseInPage(app));
  }
  row(`command-line driver, list call of ${LARGE} revisions`, natives);
  row('one parse of its text in the page', parses);
  for (const count of [SMALL, LARGE]) {
    const measured = runs[count];
    console.log(`-- login with ${count} revisions (${(bytes[count] / 1e3).toFixed(0)} kB of JSON)`);
    row('   login click until the list page first shows', measured.map((run) => run.first));
    row('   longest frame gap until then', measured.map((run) => run.firstGap));
    row('   login click until the list is usable (first rows, Next enabled)', measured.map((run) => run.shown));
    row('   longest frame gap from the click until usable', measured.map((run) => run.gap));
  }
  const largeGap = median(runs[LARGE].map((run) => run.gap));
  const smallGap = median(runs[SMALL].map((run) => run.gap));
  const usable = median(runs[LARGE].map((run) => run.shown));
  const native = median(natives);
  const parse = median(parses);
  const budget = native + parse;
  console.log(`native list call ${ms(native)} + one parse of its text in the page ${ms(parse)} = ${ms(budget)}`);
  console.log(
    `goal, longest gap with ${LARGE} within ${GAP_GOAL_RATIO}× the gap with ${SMALL} (${ms(smallGap * GAP_GOAL_RATIO)}) and under ${GAP_GOAL_MS} ms: ` +
      `${ms(largeGap)}, ${verdict(largeGap <= smallGap * GAP_GOAL_RATIO && largeGap < GAP_GOAL_MS)}`
  );
  console.log(`goal, usable list within ${USABLE_GOAL_RATIO}× native list + parse (${ms(budget * USABLE_GOAL_RATIO)}): ${ms(usable)}, ${verdict(usable <= budget * USABLE_GOAL_RATIO)}`);
}

async function benchBrowsing(app, service) {
  service.setListSize(LARGE);
  const first = footer(LARGE);
  const refreshes = [];
  for (let i = 0; i < RUNS; i++) {
    await app.waitFor(
      (text) => document.body.innerText.includes(text) && [...document.querySelectorAll('button')].some((b) => b.innerText.trim() === 'Refresh' && !b.disabled),
      { args: [first], timeout: 60000 }
    );
    refreshes.push(await measureInPage(app, { click: 'Refresh' }, { text: first, state: 'usable' }));
  }
  row('Refresh until the list is usable again', refreshes.map((run) => run.shown));
  row('Refresh, longest frame gap meanwhile', refreshes.map((run) => run.gap));

  const turns = [];
  for (let page = 2; page <= PAGE_TURNS + 1; page++) turns.push(await measureInPage(app, { click: 'Next' }, { text: `Page ${page} of` }));
  row('Next page until the page holds it', turns.map((turn) => turn.updated));
  row('Next page until shown', turns.map((turn) => turn.shown));
  const pages = Math.ceil(LARGE / 50);
  const last = await measureInPage(app, { click: 'Last' }, { text: `Page ${pages} of ${pages}` });
  console.log(`Last page until shown: ${ms(last.shown)}`);
  const filter = await measureInPage(app, { select: ['select[aria-label="Manufacturer"]', 'Robe Lighting'] }, { text: 'sur 2 fixture(s)' });
  console.log(`manufacturer filter until shown: ${ms(filter.shown)}, longest frame gap ${ms(filter.gap)}`);
  await measureInPage(app, { select: ['select[aria-label="Manufacturer"]', 'all'] }, { text: first });

  // Scrolls the page of 50 rows from top to bottom, 40 px a frame.
  const scroll = await app.executeAsync(
    () =>
      new Promise((resolve) => {
        const main = document.querySelector('main');
        main.scrollTop = 0;
        const gaps = [];
        let last = performance.now();
        const step = (now) => {
          gaps.push(now - last);
          last = now;
          const before = main.scrollTop;
          main.scrollTop += 40;
          if (main.scrollTop === before) resolve({ frames: gaps.length, mean: gaps.reduce((a, b) => a + b, 0) / gaps.length, worst: Math.max(...gaps) });
          else requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      })
  );
  console.log(`scrolling a page of 50 rows: ${scroll.frames} frames, mean ${ms(scroll.mean)}, worst ${ms(scroll.worst)} a frame`);
}

const service = await startFakeGdtfShare();
try {
  // The end-to-end harness draws with the CPU (a test-only switch); users' programs do not.
  for (const [label, env] of [
    ['web view as users run it (GPU drawing through Mesa)', { WEBKIT_SKIA_ENABLE_CPU_RENDERING: undefined }],
    ['web view with the test-only switch WEBKIT_SKIA_ENABLE_CPU_RENDERING=1', {}]
  ]) {
    console.log(`== ${label}`);
    const app = await App.start(onlineAppOptions(service, { env }));
    try {
      const started = performance.now();
      await benchLogins(app, service);
      await benchBrowsing(app, service);
      console.log(`(${((performance.now() - started) / 1000).toFixed(0)} s)`);
    } finally {
      await app.quit();
    }
  }
} finally {
  await service.stop();
}
