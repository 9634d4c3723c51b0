// An MVR import killed with the program, as a crash or a power cut would end it: while the
// archive is kept, while the show's document is written and while the show list is written.
// The list stays as it was, no empty show is left to open, and the next start removes the
// temporary files the import left.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, watch, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { clickButton, prepareDataFolder } from './editor-steps.mjs';
import { App, eventually, makeHome, programOf } from './harness.mjs';
import { bladeRig } from './mvr-builder.mjs';

const isTemporary = (name) => /\.tmp$/.test(name);
const temporaryFiles = (folder) => readdirSync(folder).filter(isTemporary);

// Holds the lock of `folder` that every writer of the program takes for a checked rename
// there, so such a rename waits; `release` lets it go.
async function holdLock(folder) {
  const holder = spawn('flock', ['-x', folder, '-c', 'echo held && exec sleep 600'], { stdio: ['ignore', 'pipe', 'ignore'] });
  await new Promise((resolve, reject) => {
    holder.stdout.on('data', resolve);
    holder.on('exit', (code) => reject(new Error(`flock ended with ${code}`)));
  });
  return { release: () => holder.kill('SIGKILL') };
}

// Kills the program the moment a temporary file appears in `folder`.
function killOnTemporaryFile(program, folder) {
  return new Promise((resolve) => {
    const watcher = watch(folder, (_, name) => {
      if (!name || !isTemporary(name)) return;
      process.kill(program, 'SIGKILL');
      watcher.close();
      resolve(name);
    });
  });
}

// The three points, each with what the program must have reached and not passed when killed;
// at the last one the list's write waits for its lock, before it has written anything.
const POINTS = [
  {
    name: 'while the archive is kept in the data folder',
    locked: ['json', ''],
    killWhen: (program, shows) => killOnTemporaryFile(program, join(shows, 'MVR')),
    reached: (shows) => assert.ok(!existsSync(join(shows, 'MVR', 'rig.mvr')), 'the archive was not in place yet'),
    leavesTemporary: true
  },
  {
    name: "while the show's document is written",
    locked: ['json', ''],
    killWhen: async (program, shows) => {
      await eventually(() => temporaryFiles(join(shows, 'json')).length > 0, "the document's temporary file", 60000);
      process.kill(program, 'SIGKILL');
    },
    reached: (shows) => assert.ok(!existsSync(join(shows, 'json', 'rig.json')), 'the document was not in place yet'),
    leavesTemporary: true
  },
  {
    name: 'while the show list is written',
    locked: [''],
    killWhen: async (program, shows) => {
      await eventually(() => existsSync(join(shows, 'json', 'rig.json')), 'the show document', 60000);
      process.kill(program, 'SIGKILL');
    },
    reached: (shows) => assert.ok(existsSync(join(shows, 'json', 'rig.json')), 'the document was written'),
    leavesTemporary: false
  }
];

for (const point of POINTS) {
  test(`an import killed ${point.name} leaves the show list as it was, and the next start removes its temporary files`, async () => {
    const home = makeHome();
    const data = join(home, 'lighting');
    const shows = join(data, 'KALVERIN_data', 'shows');
    const rigs = join(home, 'rigs');
    mkdirSync(rigs);
    const archive = join(rigs, 'rig.mvr');
    // Padding makes keeping the archive take a while.
    writeFileSync(archive, bladeRig(3, [{ name: 'padding.bin', data: Buffer.alloc(96 << 20, 'p') }]));
    const answers = join(home, 'dialog-answers.json');
    writeFileSync(answers, JSON.stringify({ open: archive }));
    const env = { KALVERIN_TEST_DIALOG_ANSWERS: answers };
    const indexPath = join(shows, 'shows-index.json');
    const index = JSON.stringify({ shows: [{ id: 'arena', name: 'Arena', description: '', created: '2026-01-01T00:00:00.000Z', jsonUrl: '' }], lastUpdate: 1 });

    const first = await App.start({ home, env });
    const locks = [];
    try {
      await prepareDataFolder(first, data);
      writeFileSync(indexPath, index);
      await first.reload();
      await first.waitFor(() => document.body.innerText.includes('Arena'));
      for (const folder of point.locked) locks.push(await holdLock(join(shows, folder)));
      const killed = point.killWhen(programOf(first), shows);
      await clickButton(first, 'Create or import');
      await clickButton(first, 'Import MVR');
      await killed;
      point.reached(shows);
    } finally {
      for (const lock of locks) lock.release();
      await first.quit();
    }
    const left = ['', 'MVR', 'json'].flatMap((folder) => temporaryFiles(join(shows, folder)).map((name) => join(folder, name)));
    assert.equal(left.length > 0, point.leavesTemporary, `temporary files left: ${left}`);
    assert.equal(readFileSync(indexPath, 'utf8'), index, 'the show list is as it was');

    const second = await App.start({ home });
    try {
      await eventually(() => left.every((name) => !existsSync(join(shows, name))), 'the temporary files to go', 15000);
      await second.waitFor(() => document.body.innerText.includes('1 show'));
      assert.ok(!(await second.text()).includes('Imported from MVR'), 'no show of the import is listed');
      assert.equal(readFileSync(indexPath, 'utf8'), index);
    } finally {
      await second.quit();
    }
  });
}
