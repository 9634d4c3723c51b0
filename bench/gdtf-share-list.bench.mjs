// The GDTF Share browser in the real web view against the harness's fake service with a list
// of the real library's size: the list from the page's request until it is shown, paging and
// filtering it, and scrolling the page, with the window's longest gap between frames; beside
// it the same login and list through the command-line driver. Prints the figures.
import { performance } from 'node:perf_hooks';

import { onlineAppOptions, ACCOUNT, startFakeGdtfShare } from '../tests/e2e/fake-gdtf-share.mjs';
import { App } from '../tests/e2e/harness.mjs';
import { median, startInvokeSession } from './invoke-session.mjs';

const RUNS = 5;
const PAGE_TURNS = 20;

const ms = (value) => `${value.toFixed(0)} ms`;
const row = (label, values) => console.log(`${label}: median ${ms(median(values))}, min ${ms(Math.min(...values))}, max ${ms(Math.max(...values))} (${values.length} runs)`);

// The driver's times for a login and a list call in one session, its start-up left out.
async function nativeSession(service) {
  const session = startInvokeSession([`--gdtf-share-url=${service.baseUrl}`], { PATH: process.env.PATH, no_proxy: '127.0.0.1' });
  try {
    await session.call('greet', { name: 'bench' });
    return { login: await session.call('gdtf_login', ACCOUNT), list: await session.call('gdtf_get_list') };
  } finally {
    await session.end();
  }
}

// In the page: does `act`, then waits until `done` holds; answers the times from the act until
// the page's document held the result (`updated`) and until the first frame drawn after that
// (`shown`), and the longest gap between frames meanwhile.
function measureInPage(app, act, done) {
  return app.executeAsync(
    (actSource, doneSource) =>
      new Promise((resolve, reject) => {
        const act = new Function(`return (${actSource})`)();
        const done = new Function(`return (${doneSource})`)();
        const start = performance.now();
        let updated = null;
        const watcher = new MutationObserver(() => {
          if (updated === null && done()) updated = performance.now() - start;
        });
        watcher.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
        let last = start;
        let gap = 0;
        const frame = (now) => {
          gap = Math.max(gap, now - last);
          last = now;
          if (done()) {
            watcher.disconnect();
            resolve({ updated: updated ?? now - start, shown: now - start, gap });
          } else if (now - start > 120000) reject(new Error('not shown within 120 s'));
          else requestAnimationFrame(frame);
        };
        act();
        requestAnimationFrame(frame);
      }),
    act.toString(),
    done.toString()
  );
}

const clickLabelled = (label) => [...document.querySelectorAll('button')].find((button) => button.innerText.trim() === label).click();

const service = await startFakeGdtfShare();
const app = await App.start(onlineAppOptions(service));
try {
  console.log(`list: ${service.list.length} revisions, ${(service.listBytes / 1e6).toFixed(1)} MB of JSON`);
  const sessions = [];
  for (let i = 0; i < RUNS; i++) sessions.push(await nativeSession(service));
  row('command-line driver, login + list', sessions.map(({ login, list }) => (login + list) * 1000));
  row('command-line driver, list alone', sessions.map(({ list }) => list * 1000));

  await app.navigate('/gdtf-browser');
  await app.waitFor(() => document.querySelector('input[placeholder="gdtf-share_username"]'), { timeout: 30000 });
  await app.execute(
    (user, password) => {
      for (const [selector, value] of [['input[placeholder="gdtf-share_username"]', user], ['input[type="password"]', password]]) {
        const field = document.querySelector(selector);
        field.value = value;
        field.dispatchEvent(new Event('input', { bubbles: true }));
      }
    },
    ACCOUNT.user,
    ACCOUNT.password
  );
  const first = `Affichage 1 à 50 sur ${service.list.length} fixture(s)`;
  const login = await measureInPage(app, `() => (${clickLabelled})('Login')`, `() => document.body.innerText.includes(${JSON.stringify(first)})`);
  console.log(`web view, login + list until the first page is shown: ${ms(login.shown)}, longest frame gap ${ms(login.gap)}`);

  const refreshes = [];
  for (let i = 0; i < RUNS; i++) {
    await app.waitFor(() => ![...document.querySelectorAll('button')].find((button) => button.innerText.trim() === 'Refresh').disabled);
    refreshes.push(
      await measureInPage(
        app,
        `() => (${clickLabelled})('Refresh')`,
        `() => { const refresh = [...document.querySelectorAll('button')].find((b) => b.innerText.trim() === 'Refresh'); return !refresh.disabled && document.body.innerText.includes(${JSON.stringify(first)}); }`
      )
    );
  }
  row('web view, Refresh: list asked until the page holds it', refreshes.map((run) => run.updated));
  row('web view, Refresh: list asked until shown', refreshes.map((run) => run.shown));
  row('web view, Refresh: longest frame gap meanwhile', refreshes.map((run) => run.gap));

  const turns = [];
  for (let page = 2; page <= PAGE_TURNS + 1; page++) {
    turns.push(await measureInPage(app, `() => (${clickLabelled})('Next')`, `() => document.body.innerText.includes('Page ${page} of')`));
  }
  row('web view, Next page until the page holds it', turns.map((turn) => turn.updated));
  row('web view, Next page until shown', turns.map((turn) => turn.shown));
  const last = await measureInPage(app, `() => (${clickLabelled})('Last')`, `() => /Page (\\d+) of \\1/.test(document.body.innerText)`);
  console.log(`web view, Last page until shown: ${ms(last.shown)}`);

  const filter = await measureInPage(
    app,
    `() => { const select = document.querySelector('select[aria-label="Manufacturer"]'); select.value = 'Robe Lighting'; select.dispatchEvent(new Event('change', { bubbles: true })); }`,
    `() => document.body.innerText.includes('sur 2 fixture(s)')`
  );
  console.log(`web view, manufacturer filter until shown: ${ms(filter.shown)}`);
  await measureInPage(
    app,
    `() => { const select = document.querySelector('select[aria-label="Manufacturer"]'); select.value = 'all'; select.dispatchEvent(new Event('change', { bubbles: true })); }`,
    `() => document.body.innerText.includes(${JSON.stringify(first)})`
  );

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
  console.log(`web view, scrolling a page of 50 rows: ${scroll.frames} frames, mean ${ms(scroll.mean)}, worst ${ms(scroll.worst)} a frame`);
} finally {
  await app.quit();
  await service.stop();
}
