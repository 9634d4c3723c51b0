// End-to-end harness: the real program under Xvfb with a temporary HOME,
// driven through WebKitGTK's WebDriver.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';

import { keepNoting, receivedInputs } from './received-input.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const projectRoot = join(here, '..', '..');
// Real files written by other programs (see tests/data/README.md).
export const testDataDir = join(projectRoot, 'tests', 'data');
export const binary = process.env.KALVERIN_BIN ?? join(projectRoot, 'build', 'src', 'kalverin');
export const buildDir = join(dirname(binary), '..');
// The same program built for the tests: its online library is the fake service whose
// address it finds in KALVERIN_E2E_GDTF_SHARE_URL (see tests/tools/kalverin_e2e.cpp).
export const e2eBinary = join(buildDir, 'tests', 'kalverin-e2e');
export const artifactsDir = join(buildDir, 'e2e-artifacts');
export const APP_ORIGIN = 'kalverin://app';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A wait's bound is on work the machine does at the speed it has: on a loaded machine it is
// stretched by the number of runnable tasks each processor shares (the load average per processor).
export const stretched = (ms) => Math.round(ms * Math.max(1, loadavg()[0] / cpus().length));

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

let display = null;

// One X server per test process, stopped when the process ends.
export async function startDisplay() {
  if (display) return display;
  const xvfb = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1400x900x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'pipe', 'ignore']
  });
  const number = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
  });
  // The server must not keep the test process alive.
  xvfb.stdout.destroy();
  xvfb.unref();
  process.on('exit', () => xvfb.kill());
  display = `:${number}`;
  return display;
}

export function makeHome() {
  const home = mkdtempSync(join(tmpdir(), 'kalverin-e2e-'));
  mkdirSync(join(home, '.local', 'share'), { recursive: true });
  return home;
}

// Environment for the program: its own HOME and X display, nothing of the desktop's.
export async function appEnvironment(home, extra = {}) {
  return {
    PATH: process.env.PATH,
    HOME: home,
    XDG_DATA_HOME: join(home, '.local', 'share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_CONFIG_HOME: join(home, '.config'),
    DISPLAY: await startDisplay(),
    LIBGL_ALWAYS_SOFTWARE: '1',
    // The software GL driver crashes now and then in the web process's 2D drawing threads.
    WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1',
    NO_AT_BRIDGE: '1',
    ...(process.env.DBUS_SESSION_BUS_ADDRESS ? { DBUS_SESSION_BUS_ADDRESS: process.env.DBUS_SESSION_BUS_ADDRESS } : {}),
    ...extra
  };
}

class WebDriverError extends Error {}

// The program started by WebKitWebDriver; every call speaks the W3C protocol.
// The arguments of a page function as the driver sends them: each function among them is
// written into the script and stands as {"$function": its index} in the values, which the
// script's `args` puts back. Each script first keeps the page's notes of input and toasts
// (see received-input.mjs).
function functionArguments(args) {
  const sources = [];
  const values = args.map((arg) => (typeof arg === 'function' ? { $function: sources.push(String(arg)) - 1 } : arg));
  const prelude = `(${keepNoting})(); const functions = [${sources.map((source) => `(${source})`).join(', ')}];
    const args = (values) => values.map((value) => (value && typeof value === 'object' && '$function' in value ? functions[value.$function] : value));`;
  return { prelude, values };
}

export class App {
  static async start({ home = makeHome(), env = {}, program = binary } = {}) {
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
      env: await appEnvironment(home, env),
      stdio: ['ignore', 'ignore', 'pipe']
    });
    let driverLog = '';
    driver.stderr.on('data', (chunk) => (driverLog += chunk));
    const app = new App(driver, `http://127.0.0.1:${port}`, home);
    app.driverLog = () => driverLog;
    // Until the driver answers; one that ended (its port taken meanwhile) never will.
    for (const end = Date.now() + stretched(10000); ; ) {
      if (driver.exitCode !== null) throw new Error(`WebKitWebDriver ended: ${driverLog}`);
      try {
        await fetch(`${app.base}/status`);
        break;
      } catch (error) {
        if (Date.now() > end) throw error;
        await sleep(100);
      }
    }
    const session = await app.request('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: program, args: ['--automation'] } } }
    });
    app.sessionId = session.sessionId;
    await app.waitFor(() => document.readyState === 'complete' && document.body.innerText.trim().length > 0);
    return app;
  }

  constructor(driver, base, home) {
    this.driver = driver;
    this.base = base;
    this.home = home;
    this.sessionId = null;
  }

  async request(method, path, body) {
    const response = await fetch(`${this.base}${path}`, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body)
    });
    const json = await response.json();
    if (!response.ok) throw new WebDriverError(`${method} ${path}: ${json.value?.error}: ${json.value?.message}`);
    return json.value;
  }

  session(path) {
    return `/session/${this.sessionId}${path}`;
  }

  // Runs a function in the page; its arguments and result travel as JSON, functions among
  // the arguments as their source inside the script (the page may evaluate no text itself).
  execute(fn, ...args) {
    const { prelude, values } = functionArguments(args);
    return this.request('POST', this.session('/execute/sync'), {
      script: `${prelude} return (${fn}).apply(null, args(Array.prototype.slice.call(arguments)))`,
      args: values
    });
  }

  // Runs an async function in the page and waits for its promise.
  executeAsync(fn, ...args) {
    const { prelude, values } = functionArguments(args);
    const script = `${prelude} const done = arguments[arguments.length - 1];
      Promise.resolve((${fn}).apply(null, args(Array.prototype.slice.call(arguments, 0, -1))))
        .then((value) => done({ value }), (error) => done({ error: String(error && error.message || error) }));`;
    return this.request('POST', this.session('/execute/async'), { script, args: values }).then((answer) => {
      if (answer && 'error' in answer) throw new Error(answer.error);
      return answer?.value;
    });
  }

  // Waits until the page function gives a true value, and gives it; a wait that times out
  // (after `timeout` ms, stretched on a loaded machine) says what input the page received since
  // the last input sent (see received-input.mjs).
  async waitFor(fn, { timeout = 15000, args = [] } = {}) {
    const end = Date.now() + stretched(timeout);
    let last;
    while (Date.now() < end) {
      try {
        last = await this.execute(fn, ...args);
        if (last) return last;
      } catch (error) {
        last = error;
      }
      await sleep(100);
    }
    throw new Error(`timed out waiting for ${fn} (last: ${last}; input received since the last one sent: ${await receivedInputs(this)})`);
  }

  url() {
    return this.request('GET', this.session('/url'));
  }

  // Reloads the page and waits for the new one: the old page is marked, so no later step
  // can act on it before the reload has replaced it.
  async reload() {
    await this.execute(() => {
      window.kalverinBeforeReload = true;
      location.reload();
    });
    await this.waitFor(() => !window.kalverinBeforeReload && document.readyState === 'complete');
  }

  navigate(path) {
    return this.request('POST', this.session('/url'), { url: `${APP_ORIGIN}${path}` });
  }

  text() {
    return this.execute(() => document.body.innerText);
  }

  // A picture to look at, not a check: the driver's capture fails now and then, so it is
  // tried twice and a second failure is only reported.
  async screenshot(name) {
    const capture = () => this.request('GET', this.session('/screenshot'));
    const png = await capture()
      .catch(capture)
      .catch((error) => {
        console.warn(`screenshot ${name} not taken: ${error.message}`);
        return null;
      });
    if (png === null) return null;
    mkdirSync(artifactsDir, { recursive: true });
    const file = join(artifactsDir, `${name.replace(/[^\w.-]+/g, '_')}.png`);
    writeFileSync(file, Buffer.from(png, 'base64'));
    return file;
  }

  // Ends the session, the driver and the program. A program that outlives its session is
  // ended too: left running, it would be the running instance that the next start on this
  // display hands itself to, and that start would never show a window of its own.
  async quit() {
    const [program] = programsOf(this.driver.pid);
    if (this.sessionId) {
      await this.request('DELETE', this.session('')).catch(() => {});
      this.sessionId = null;
    }
    this.driver.kill();
    // A driver already gone, by a signal too, has nothing left to wait for.
    const ended = this.driver.exitCode !== null || this.driver.signalCode !== null;
    await new Promise((resolve) => (ended ? resolve() : this.driver.once('exit', resolve)));
    if (program && running(program.pid)) {
      process.kill(program.pid, 'SIGTERM');
      await eventually(() => !running(program.pid), 'the program to end', 10000).catch(() => process.kill(program.pid, 'SIGKILL'));
    }
  }
}

// Runs `fn` with a started program, keeps a screenshot named `name` when it fails, and always
// quits it; a program that ended by itself leaves the end of the driver's log in the failure.
export async function withApp(name, options, fn) {
  const app = await App.start(options);
  try {
    return await fn(app);
  } catch (error) {
    const shot = await app.screenshot(name).catch(() => null);
    if (shot) error.message += `\n(screenshot: ${shot})`;
    if (!childProcesses(app.driver.pid).length) error.message += `\n(the program ended; the driver's log ends:\n${app.driverLog().split('\n').slice(-15).join('\n')})`;
    throw error;
  } finally {
    await app.quit();
  }
}

// Calls the shell from the page the way its own module does, through the bridge that the
// shell's module in the web process puts into the page: {value} or {error} with the
// rejection's text. `bytes` ({length, fill} or a list of numbers) travels as the call's byte
// payload for the argument written as {"$bytes": true}; an answer's bytes come back as
// {length, head (the first 8), sum (of all, modulo 2^32)}.
export function shellCall(app, kind, name, args = {}, bytes = null) {
  return app.executeAsync(
    (kind, name, args, bytes) => {
      const payload = bytes && (Array.isArray(bytes) ? new Uint8Array(bytes) : new Uint8Array(bytes.length).fill(bytes.fill));
      const summary = (buffer) => {
        const view = new Uint8Array(buffer);
        let sum = 0;
        for (const byte of view) sum = (sum + byte) >>> 0;
        return { length: view.length, head: Array.from(view.subarray(0, 8)), sum };
      };
      return window.__kalverinBridge.call(kind, name, JSON.stringify(args), payload).then(
        ({ text, bytes }) => ({ value: JSON.parse(text), ...(bytes ? { bytes: summary(bytes) } : {}) }),
        (error) => ({ error: String(error?.message ?? error) })
      );
    },
    kind,
    name,
    args,
    bytes
  );
}

// Answers some of the page's calls in the page: `answer(kind, name, args)` gives the value
// to answer, or undefined to let the call through to the shell. Returns true.
export function answerInPage(app, answer, ...extra) {
  return app.execute(
    (answer, extra) => {
      const bridge = window.__kalverinBridge;
      const call = bridge.call.bind(bridge);
      bridge.call = (kind, name, args, bytes) => {
        const value = answer(kind, name, JSON.parse(args), ...extra);
        return value === undefined ? call(kind, name, args, bytes) : Promise.resolve({ text: JSON.stringify(value), bytes: null });
      };
      return true;
    },
    answer,
    extra
  );
}

// A test that gets a started program (see withApp).
export function appTest(name, fn, options = {}) {
  test(name, (t) => withApp(name, options, (app) => fn(app, t)));
}

// The program started directly, without the driver, for what only the process shows (exit status).
export async function startPlain(home = makeHome(), env = {}) {
  const child = spawn(binary, [], { env: await appEnvironment(home, env), stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal, output })));
  return { child, exited, home };
}

// Runs a command of the X display (xdotool, ...) and resolves with its output.
export async function xcommand(command, args) {
  const env = { PATH: process.env.PATH, DISPLAY: await startDisplay() };
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (chunk) => (out += chunk));
    child.stderr.on('data', (chunk) => (err += chunk));
    child.on('exit', (code) => (code === 0 ? resolve(out) : reject(new Error(`${command} ${args.join(' ')}: ${err}`))));
  });
}

// The processes whose parent is `pid`: {pid, name}.
export function childProcesses(pid) {
  const children = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const fields = readFileSync(`/proc/${entry}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
      if (fields[1] === String(pid)) children.push({ pid: Number(entry), name: readFileSync(`/proc/${entry}/comm`, 'utf8').trim() });
    } catch {
      // the process ended meanwhile
    }
  }
  return children;
}

// The programs a driver `pid` runs: the shipped one or its test build.
const programsOf = (pid) => childProcesses(pid).filter((child) => child.name === 'kalverin' || child.name === 'kalverin-e2e');

// The program that the driver of `app` started.
export function programOf(app) {
  const [program] = programsOf(app.driver.pid);
  if (!program) throw new Error('the driver runs no program');
  return program.pid;
}

// True while the process runs (an ended one its parent has not yet reaped counts as ended).
export function running(pid) {
  try {
    return readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '')[0] !== 'Z';
  } catch {
    return false;
  }
}

// The web processes of the program `pid`.
export const webProcessesOf = (pid) => childProcesses(pid).filter((child) => child.name.startsWith('WebKitWebProces'));

// Waits until `check` (sync or async) gives a true value, and gives it.
export async function eventually(check, what, timeout = 20000) {
  const end = Date.now() + stretched(timeout);
  while (Date.now() < end) {
    const value = await check();
    if (value) return value;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// The visible windows of process `pid` whose title matches `name`, as X ids.
export async function windowsOf(pid, name = '.*') {
  const found = await xcommand('xdotool', ['search', '--onlyvisible', '--name', name]).catch(() => '');
  const windows = [];
  for (const window of found.split('\n').filter(Boolean)) {
    const owner = await xcommand('xprop', ['-id', window, '_NET_WM_PID']).catch(() => '');
    if (owner.trim().endsWith(`= ${pid}`)) windows.push(window);
  }
  return windows;
}

// A private D-Bus session, until the test ends; with `secrets`, a Secret Service on it.
export async function startSessionBus(home, { secrets = false } = {}) {
  const keyring = secrets ? 'printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && ' : '';
  const session = spawn(
    'dbus-run-session',
    ['--', 'sh', '-c', `${keyring}echo "$DBUS_SESSION_BUS_ADDRESS" && exec sleep 600`],
    { env: { PATH: process.env.PATH, HOME: home, XDG_DATA_HOME: join(home, '.local', 'share') }, stdio: ['ignore', 'pipe', 'ignore'], detached: true }
  );
  const address = await new Promise((resolve, reject) => {
    let text = '';
    session.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    session.on('exit', (code) => reject(new Error(`the D-Bus session ended with ${code}`)));
  });
  // Its daemons may keep the pipe open; the test process must not wait for them.
  session.stdout.destroy();
  session.unref();
  return { address, stop: () => process.kill(-session.pid) };
}

export const startSecretService = (home) => startSessionBus(home, { secrets: true });

export function secretTool(address, args) {
  return new Promise((resolve) => {
    const child = spawn('secret-tool', args, { env: { PATH: process.env.PATH, DBUS_SESSION_BUS_ADDRESS: address } });
    let out = '';
    child.stdout.on('data', (chunk) => (out += chunk));
    child.on('exit', () => resolve(out));
  });
}

export { sleep };
