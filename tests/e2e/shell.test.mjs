// The shell layer in the real web view: file scopes, the local-file scheme,
// dialog picks, grants, the opener's link rules, the secret store and the page's
// content-security policy.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { test } from 'node:test';

import { prepareDataFolder } from './editor-steps.mjs';
import { App, appTest, eventually, makeHome, secretTool, shellCall, sleep, startSecretService } from './harness.mjs';

// Calls a plug-in operation from the page: {value} or {error} with the rejection's text.
const plugin = (app, op, args) => shellCall(app, 'plugin', op, args);

// Fetches a local file from the page: status, content type and text.
function fetchLocal(app, path) {
  return app.executeAsync(async (path) => {
    const url = `kalverin-file://localhost${path.split('/').map(encodeURIComponent).join('/')}`;
    const response = await fetch(url);
    return { status: response.status, type: response.headers.get('content-type'), text: await response.text() };
  }, path);
}

function outsideFolder() {
  const folder = mkdtempSync(join(tmpdir(), 'kalverin-outside-'));
  writeFileSync(join(folder, 'secret.txt'), 'outside');
  return folder;
}

// A PATH whose "xdg-open" writes what it was asked to open, a line each, into `log`.
function openerStub() {
  const stubs = mkdtempSync(join(tmpdir(), 'kalverin-stubs-'));
  const log = join(stubs, 'opened.log');
  writeFileSync(join(stubs, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$*" >> '${log}'\n`);
  chmodSync(join(stubs, 'xdg-open'), 0o755);
  return { path: `${stubs}:${process.env.PATH}`, log };
}

test('files under HOME are read through fs and the local-file scheme; outside ones are refused by both', async () => {
  const home = makeHome();
  const outside = outsideFolder();
  mkdirSync(join(home, 'KALVERIN_data', '3d files'), { recursive: true });
  writeFileSync(join(home, 'KALVERIN_data', '3d files', 'truss 1.obj'), 'o truss');
  symlinkSync(outside, join(home, 'escape'));
  const app = await App.start({ home });
  try {
    const inside = join(home, 'KALVERIN_data', '3d files', 'truss 1.obj');
    assert.deepEqual(await plugin(app, 'fs.read_text_file', { path: inside }), { value: 'o truss' });
    assert.deepEqual(await fetchLocal(app, inside), { status: 200, type: 'model/obj', text: 'o truss' });

    for (const path of [join(outside, 'secret.txt'), join(home, 'escape', 'secret.txt'), `${home}/../${basename(outside)}/secret.txt`]) {
      assert.deepEqual(await plugin(app, 'fs.read_text_file', { path }), { error: `Path not allowed: ${path}` }, path);
      const served = await fetchLocal(app, path);
      assert.equal(served.status, 403, path);
      assert.notEqual(served.text, 'outside', path);
    }
    const encoded = await app.executeAsync(
      async (home) => (await fetch(`kalverin-file://localhost${home}/%2e%2e%2F%2e%2e/etc/hostname`)).status,
      home
    );
    assert.equal(encoded, 403);
  } finally {
    await app.quit();
  }
});

test('a file or folder picked in the open dialog becomes readable', async () => {
  const outside = outsideFolder();
  mkdirSync(join(outside, 'shows'));
  writeFileSync(join(outside, 'shows', 'show.json'), '{"name":"picked"}');
  const answers = join(outside, 'answers.json');
  const app = await App.start({ env: { KALVERIN_TEST_DIALOG_ANSWERS: answers } });
  try {
    const file = join(outside, 'secret.txt');
    const show = join(outside, 'shows', 'show.json');
    assert.deepEqual(await plugin(app, 'fs.read_text_file', { path: file }), { error: `Path not allowed: ${file}` });

    writeFileSync(answers, JSON.stringify({ open: file }));
    assert.deepEqual(await plugin(app, 'dialog.open', { multiple: false }), { value: file });
    assert.deepEqual(await plugin(app, 'fs.read_text_file', { path: file }), { value: 'outside' });
    assert.equal((await fetchLocal(app, file)).status, 200);
    assert.deepEqual(await plugin(app, 'fs.read_text_file', { path: show }), { error: `Path not allowed: ${show}` });

    writeFileSync(answers, JSON.stringify({ open: join(outside, 'shows') }));
    await plugin(app, 'dialog.open', { directory: true });
    assert.deepEqual(await plugin(app, 'fs.read_text_file', { path: show }), { value: '{"name":"picked"}' });
  } finally {
    await app.quit();
  }
});

test('the start-up scripts make alert and confirm native dialogs; confirm answers a promise', async () => {
  const answers = join(outsideFolder(), 'answers.json');
  writeFileSync(answers, JSON.stringify({ confirm: true }));
  const app = await App.start({ env: { KALVERIN_TEST_DIALOG_ANSWERS: answers } });
  try {
    const answer = await app.executeAsync(async () => {
      const pending = window.confirm('Are you sure you want to delete this show?');
      return { promise: pending instanceof Promise, value: await pending, alert: window.alert('done') };
    });
    assert.deepEqual(answer, { promise: true, value: true, alert: null });
  } finally {
    await app.quit();
  }
});

appTest('an operation outside the grant is refused', async (app) => {
  assert.deepEqual(await plugin(app, 'window.set_title', { title: 'other' }), {
    error: 'Operation window.set_title is not allowed for window "main"'
  });
  assert.equal(await app.execute(() => document.title), 'kalverin');
});

test('links asking for a new window go to the opener for web, mail and telephone addresses only', async () => {
  const { path: pathWithStub, log } = openerStub();
  const app = await App.start({ env: { PATH: pathWithStub } });
  try {
    const links = [
      { href: 'https://example.com/a', target: '_blank', opened: true },
      { href: 'http://example.com/b', ctrlKey: true, opened: true },
      { href: 'mailto:ann@example.com', shiftKey: true, opened: true },
      { href: 'tel:+4930123', target: '_blank', opened: true },
      { href: 'file:///etc/hostname', target: '_blank', opened: false },
      { href: 'https://example.com/plain', opened: false },
      { href: 'https://example.com/handled', target: '_blank', handled: true, opened: false },
      { href: 'https://example.com/meta', target: '_blank', metaKey: true, opened: false }
    ];
    await app.execute((links) => {
      for (const { href, target, handled, ...keys } of links) {
        const link = Object.assign(document.createElement('a'), { href, textContent: href });
        if (target) link.target = target;
        if (handled) link.addEventListener('click', (event) => event.preventDefault());
        document.body.append(link);
        link.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...keys }));
      }
    }, links.map(({ opened, ...link }) => link));
    const expected = links.filter((link) => link.opened).map((link) => link.href);
    await eventually(() => existsSync(log) && readFileSync(log, 'utf8').trim().split('\n').length >= expected.length, 'the opener');
    await sleep(500);
    assert.deepEqual(readFileSync(log, 'utf8').trim().split('\n').sort(), expected.sort());
    assert.match(await app.url(), /^kalverin:\/\/app\//);
  } finally {
    await app.quit();
  }
});

// The opener opens what lies in the exports folder of the data folder the page works in (the
// folder, and the plots the page wrote there), nothing of a folder that only looks like one.
test('the opener opens only the exports of the data folder in use', async () => {
  const { path: pathWithStub, log } = openerStub();
  const home = makeHome();
  const app = await App.start({ home, env: { PATH: pathWithStub } });
  try {
    const data = join(home, 'lighting');
    await prepareDataFolder(app, data);
    const exports = join(data, 'KALVERIN_data', 'exports');
    const lookalike = join(home, 'evil', 'KALVERIN_data', 'exports');
    for (const folder of [exports, lookalike]) assert.deepEqual(await plugin(app, 'fs.mkdir', { path: folder, recursive: true }), { value: null });
    for (const file of [join(exports, 'Rig 2025-01-05.pdf'), join(exports, 'run.desktop'), join(lookalike, 'run.pdf')]) {
      assert.deepEqual(await plugin(app, 'fs.write_text_file', { path: file, contents: 'x' }), { value: null });
    }
    const opened = [exports, join(exports, 'Rig 2025-01-05.pdf')];
    for (const path of opened) assert.deepEqual(await plugin(app, 'opener.open_path', { path }), { value: null }, path);
    for (const path of [join(exports, 'run.desktop'), lookalike, join(lookalike, 'run.pdf'), join(data, 'KALVERIN_data')]) {
      assert.deepEqual(await plugin(app, 'opener.open_path', { path }), { error: `Path not allowed: ${path}` }, path);
    }
    await eventually(() => existsSync(log) && readFileSync(log, 'utf8').trim().split('\n').length >= opened.length, 'the opener');
    await sleep(500);
    assert.deepEqual(readFileSync(log, 'utf8').trim().split('\n'), opened);
  } finally {
    await app.quit();
  }
});

appTest('neither a plain link nor a dropped file replaces the app', async (app) => {
  await app.execute(() => {
    location.href = 'file:///etc/hostname';
  });
  await sleep(500);
  await app.execute(() => {
    location.href = 'https://example.com/';
  });
  await sleep(500);
  assert.match(await app.url(), /^kalverin:\/\/app\//);
  assert.ok((await app.text()).includes('My Shows'));
});

// The page runs its own scripts only: one written into it, or one from another address
// (here a server on this machine, which would answer), is refused and reported, while the
// page's own code and its local files keep working.
test('the page refuses an inline script and a script from another address', async () => {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    response.writeHead(200, { 'Content-Type': 'text/javascript' });
    response.end('window.kalverinRemoteScriptRan = true;');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const remote = `http://127.0.0.1:${server.address().port}/payload.js`;
  const app = await App.start();
  try {
    const outcome = await app.executeAsync(async (remote) => {
      const violations = [];
      document.addEventListener('securitypolicyviolation', (event) => violations.push({ directive: event.violatedDirective, blocked: event.blockedURI }));
      const inline = document.createElement('script');
      inline.textContent = 'window.kalverinInlineScriptRan = true;';
      document.head.append(inline);
      const outside = document.createElement('script');
      const loaded = new Promise((resolve) => {
        outside.onload = () => resolve('loaded');
        outside.onerror = () => resolve('refused');
      });
      outside.src = remote;
      document.head.append(outside);
      const remoteScript = await loaded;
      // Violations are reported in a task of their own.
      for (let wait = 0; violations.length < 2 && wait < 50; wait++) await new Promise((resolve) => setTimeout(resolve, 100));
      return { inlineRan: window.kalverinInlineScriptRan === true, remoteRan: window.kalverinRemoteScriptRan === true, remoteScript, violations };
    }, remote);
    assert.deepEqual(
      { inlineRan: outcome.inlineRan, remoteRan: outcome.remoteRan, remoteScript: outcome.remoteScript },
      { inlineRan: false, remoteRan: false, remoteScript: 'refused' }
    );
    assert.deepEqual(outcome.violations.map((violation) => violation.directive.startsWith('script-src')), [true, true], JSON.stringify(outcome.violations));
    assert.ok(outcome.violations.some((violation) => violation.blocked === remote), JSON.stringify(outcome.violations));
    assert.deepEqual(requests, []);
    // The page's own scripts run: it is the app, on its own page.
    assert.ok((await app.text()).includes('My Shows'));
  } finally {
    await app.quit();
    server.close();
  }
});

test('a secret is stored, read back and deleted through the Secret Service', async () => {
  const home = makeHome();
  const service = await startSecretService(home);
  const app = await App.start({ home, env: { DBUS_SESSION_BUS_ADDRESS: service.address } });
  try {
    const lookup = () => secretTool(service.address, ['lookup', 'xdg:schema', 'com.tavel.kalve', 'key', 'gdtfPassword']);
    assert.deepEqual(await plugin(app, 'secret.get', { key: 'gdtfPassword' }), { value: null });
    assert.deepEqual(await plugin(app, 'secret.set', { key: 'gdtfPassword', value: 'pä ss' }), { value: null });
    assert.deepEqual(await plugin(app, 'secret.get', { key: 'gdtfPassword' }), { value: 'pä ss' });
    assert.equal(await lookup(), 'pä ss');
    assert.deepEqual(await plugin(app, 'secret.delete', { key: 'gdtfPassword' }), { value: null });
    assert.deepEqual(await plugin(app, 'secret.get', { key: 'gdtfPassword' }), { value: null });
    assert.equal(await lookup(), '');
  } finally {
    await app.quit();
    service.stop();
  }
});
