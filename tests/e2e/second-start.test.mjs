// A second start of the program for one user and data folder: it brings the running window
// forward; without a session bus it says so and ends; and two programs of two users on one data
// folder keep every show either of them creates.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { prepareDataFolder } from './editor-steps.mjs';
import { App, buildDir, eventually, makeHome, sleep, startPlain, startSessionBus, stretched, windowsOf, xcommand } from './harness.mjs';

const visibleWindows = (pid) => windowsOf(pid, '^Kalverin$');

const closeWindow = (window) => xcommand(join(buildDir, 'tests', 'x-close-window'), [window]);

// How the process ended, or null when it still runs after `ms`.
const endsWithin = (started, ms) => Promise.race([started.exited, sleep(stretched(ms)).then(() => null)]);

async function endPlain(started) {
  const [window] = await visibleWindows(started.child.pid);
  if (window) await closeWindow(window);
  if (!(await endsWithin(started, 10000))) started.child.kill();
}

test('a second start brings the running window forward and ends', async () => {
  const home = makeHome();
  const bus = await startSessionBus(home);
  const env = { DBUS_SESSION_BUS_ADDRESS: bus.address };
  const first = await startPlain(home, env);
  try {
    const [window] = await eventually(() => visibleWindows(first.child.pid).then((w) => w.length && w), 'the first window');
    // Out of sight, as behind other windows or on another workspace.
    await xcommand('xdotool', ['windowunmap', window]);
    await eventually(async () => (await visibleWindows(first.child.pid)).length === 0, 'the window to go');

    const second = await startPlain(home, env);
    const ended = await endsWithin(second, 20000);
    assert.ok(ended, 'the second start ends by itself');
    assert.deepEqual([ended.code, ended.signal], [0, null]);
    const shown = await eventually(() => visibleWindows(first.child.pid).then((w) => w.length && w), 'the first window to come forward');
    assert.deepEqual(shown, [window]);
    assert.equal(first.child.exitCode, null, 'the first program runs on');
  } finally {
    await endPlain(first);
    bus.stop();
  }
});

test('without a session bus a second start says the program runs and ends', async () => {
  const home = makeHome();
  const env = { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/bus' };
  const first = await startPlain(home, env);
  try {
    await eventually(() => visibleWindows(first.child.pid).then((w) => w.length), 'the first window');
    const second = await startPlain(home, env);
    const [notice] = await eventually(() => visibleWindows(second.child.pid).then((w) => w.length && w), 'the notice');
    await closeWindow(notice);
    assert.deepEqual(await second.exited, { code: 0, signal: null, output: 'Kalverin is already running for this user\n' });
    assert.equal((await visibleWindows(first.child.pid)).length, 1);
  } finally {
    await endPlain(first);
  }
});

// Creates a show through the page's own dialog ("New Show", a name, "Create Show").
const createShow = (name) => {
  const button = (label, scope = document) => [...scope.querySelectorAll('button')].find((b) => b.innerText.trim() === label);
  button('New Show').click();
  return new Promise((resolve) =>
    setTimeout(() => {
      const field = document.getElementById('show-name');
      field.value = name;
      field.dispatchEvent(new Event('input', { bubbles: true }));
      setTimeout(() => {
        button('Create Show', document.querySelector('dialog[open]')).click();
        resolve(true);
      }, 50);
    }, 200)
  );
};

test('two windows on one data folder creating shows at once keep every record', async () => {
  // Each window has a profile of its own, as two users of one shared folder would: two web
  // engines on one profile lose each other's local storage. The data folder lies in both homes.
  const home = makeHome();
  const otherHome = join(home, 'other-user');
  mkdirSync(join(otherHome, '.local', 'share'), { recursive: true });
  const data = join(otherHome, 'lighting');
  const windows = [await App.start({ home }), await App.start({ home: otherHome })];
  try {
    for (const app of windows) {
      await prepareDataFolder(app, data);
      await app.navigate('/shows');
      await app.waitFor(() => document.body.innerText.includes('All Shows'));
    }
    const names = [];
    for (let round = 1; round <= 4; round++) {
      const pair = windows.map((_, i) => `Round ${round} window ${i + 1}`);
      names.push(...pair);
      await Promise.all(windows.map((app, i) => app.executeAsync(createShow, pair[i])));
      // Each window lists its new show once its change is written.
      await Promise.all(windows.map((app, i) => app.waitFor((name) => document.body.innerText.includes(name), { args: [pair[i]] })));
    }
    const index = JSON.parse(readFileSync(join(data, 'KALVERIN_data', 'shows', 'shows-index.json'), 'utf8'));
    assert.deepEqual(index.shows.map((show) => show.name).sort(), names.sort());
  } finally {
    for (const app of windows) await app.quit();
  }
});
