import assert from 'node:assert/strict';
import { test } from 'node:test';

import { join } from 'node:path';

import { App, appTest, makeHome, buildDir, programOf, sleep, startPlain, windowsOf, xcommand } from './harness.mjs';

appTest('the home route renders in window "main"', async (app) => {
  await app.waitFor(() => document.body.innerText.includes('My Shows'));
  assert.equal(await app.execute(() => document.title), 'kalverin');
  assert.match(await app.url(), /^kalverin:\/\/app\/$/);
});

// A window manager picks the size it draws from the window's icon list.
appTest('the window carries its icon in sizes from 16 to 256 pixels', async (app) => {
  const [window] = await windowsOf(programOf(app), '^Kalverin$');
  const icons = await xcommand('xprop', ['-id', window, '-len', '100000000', '_NET_WM_ICON']);
  const sizes = [...icons.matchAll(/Icon \((\d+) x (\d+)\)/g)].map(([, width, height]) => `${width}x${height}`);
  assert.deepEqual(sizes, ['16x16', '24x24', '32x32', '48x48', '64x64', '128x128', '256x256']);
});

appTest('a direct load of /about renders the about page', async (app) => {
  await app.navigate('/about');
  await app.waitFor(() => location.pathname === '/about' && document.body.innerText.includes('About'));
  await app.reload();
  await app.waitFor(() => location.pathname === '/about' && document.body.innerText.includes('About'));
});

appTest('packed files share identical content and unknown paths get the start page', async (app) => {
  const same = await app.executeAsync(async () => {
    const bytes = async (path) => new Uint8Array(await (await fetch(path)).arrayBuffer()).join(',');
    return (await bytes('/favicon.png')) === (await bytes('/kalveic/neutral.png'));
  });
  assert.equal(same, true);
  const missing = await app.executeAsync(async () => {
    const response = await fetch('/no/such/file.js');
    return { type: response.headers.get('content-type'), html: (await response.text()).includes('<html') };
  });
  assert.deepEqual(missing, { type: 'text/html; charset=utf-8', html: true });
});

test('localStorage survives a restart', async () => {
  const home = makeHome();
  const first = await App.start({ home });
  try {
    await first.execute(() => localStorage.setItem('e2e-probe', 'kept'));
  } finally {
    await first.quit();
  }
  const second = await App.start({ home });
  try {
    assert.equal(await second.execute(() => localStorage.getItem('e2e-probe')), 'kept');
  } finally {
    await second.quit();
  }
});

test('closing the window ends the process with status 0', async () => {
  const { child, exited } = await startPlain();
  let window = '';
  for (let i = 0; i < 100 && !window; i++) {
    await sleep(100);
    window = (await xcommand('xdotool', ['search', '--all', '--onlyvisible', '--pid', String(child.pid), '--name', '^Kalverin$']).catch(() => '')).trim();
  }
  assert.ok(window, 'the window "main" appears');
  const geometry = await xcommand('xdotool', ['getwindowgeometry', window.split('\n')[0]]);
  assert.match(geometry, /Geometry: 1200x800/);
  await sleep(1000);
  await xcommand(join(buildDir, 'tests', 'x-close-window'), [window.split('\n')[0]]);
  const { code, signal } = await exited;
  assert.equal(signal, null);
  assert.equal(code, 0);
});
