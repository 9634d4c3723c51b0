// The Debian package's program, unpacked into a root of its own: it starts to the first-start
// page, its window carries the class its desktop entry names, and it works with the page bridge
// and the resources of the package.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { buildDir, programOf, shellCall, webProcessesOf, windowsOf, withApp, xcommand } from './harness.mjs';

// The package that `make package` leaves in the build folder, or the one KALVERIN_DEB names.
function packageFile() {
  if (process.env.KALVERIN_DEB) return process.env.KALVERIN_DEB;
  const found = readdirSync(buildDir).filter((name) => /^kalverin_.*\.deb$/.test(name));
  assert.equal(found.length, 1, `one package in ${buildDir} (\`make package\` builds it); found: ${found.join(', ') || 'none'}`);
  return join(buildDir, found[0]);
}

const root = mkdtempSync(join(tmpdir(), 'kalverin-package-'));
after(() => rmSync(root, { recursive: true, force: true }));
execFileSync('dpkg-deb', ['-x', packageFile(), root]);

// The keys of the package's one desktop entry.
function desktopEntry() {
  const folder = join(root, 'usr', 'share', 'applications');
  const [file] = readdirSync(folder);
  const lines = readFileSync(join(folder, file), 'utf8').split('\n');
  return Object.fromEntries(lines.filter((line) => line.includes('=')).map((line) => line.split(/=(.*)/s).slice(0, 2)));
}

const entry = desktopEntry();
const program = join(root, 'usr', 'bin', entry.Exec);

test('the packaged program starts to the first-start page in a window of its desktop entry\'s class', () =>
  withApp('package first start', { program }, async (app) => {
    await app.waitFor(() => ['Initial Setup', 'First time use', 'Select a directory'].every((text) => document.body.innerText.includes(text)));
    console.log(`screenshot: ${await app.screenshot('package-first-start')}`);

    const pid = programOf(app);
    const [window] = await windowsOf(pid, `^${entry.Name}$`);
    const wmClass = await xcommand('xprop', ['-id', window, 'WM_CLASS']);
    // Instance and class alike, so that a dock matches either.
    assert.deepEqual([...wmClass.matchAll(/"([^"]*)"/g)].map(([, value]) => value), [entry.StartupWMClass, entry.StartupWMClass]);

    const bridge = join(root, 'usr', 'lib', 'kalverin', 'web-extensions', 'libkalverin-page-bridge.so');
    const [web] = webProcessesOf(pid);
    assert.ok(readFileSync(`/proc/${web.pid}/maps`, 'utf8').includes(bridge), `the web process maps ${bridge}`);
    const model = await shellCall(app, 'invoke', 'read_primitive_model', { name: '1.1/primitivetype_base_1.1.3ds' });
    const installed = readFileSync(join(root, 'usr', 'share', 'kalverin', 'resources', 'gdtf-primitives', '1.1', 'primitivetype_base_1.1.3ds'));
    assert.equal(model.bytes?.length, installed.length, JSON.stringify(model));
  }));
