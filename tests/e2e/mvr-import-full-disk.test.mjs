import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { clickButton, prepareDataFolder } from './editor-steps.mjs';
import { App, makeHome, testDataDir } from './harness.mjs';
import { sceneDescription, storedZip } from './mvr-builder.mjs';

const BLADE = 'Robe_Lighting@Robin_MMX_Blade@2023-07-25__Beam_revision.gdtf';
const FULL_DISK_BYTES = 256 * 1024;

// A real full disk: a small tmpfs on the fixture library's folder, for as long as `use` runs.
async function withSmallFileSystem(folder, use) {
  const mounted = spawnSync('mount', ['-t', 'tmpfs', '-o', `size=${FULL_DISK_BYTES}`, 'tmpfs', folder], { encoding: 'utf8' });
  assert.equal(mounted.status, 0, `a tmpfs could not be mounted on ${folder}: ${mounted.stderr}`);
  try {
    await use();
  } finally {
    spawnSync('umount', ['-l', folder]);
  }
}

const namesIn = (folder) => readdirSync(folder).sort();

test(
  'an import that fills the disk fails as a whole, naming the disk\'s answer, and leaves the library as it was',
  { skip: process.getuid?.() !== 0 && 'mounting a tmpfs needs root' },
  async () => {
    const home = makeHome();
    const data = join(home, 'lighting');
    const kalverinData = join(data, 'KALVERIN_data');
    const library = join(kalverinData, 'fixture library', 'gdtf-files');
    const rig = join(home, 'rigs', 'rig.mvr');
    mkdirSync(join(home, 'rigs'));
    // A small fixture type fits; the real one after it (2.7 MB) does not.
    const scene = sceneDescription({ spec: BLADE, mode: 'Mode 1 - Standard', fixtures: 2 });
    writeFileSync(
      rig,
      storedZip([
        { name: 'GeneralSceneDescription.xml', data: Buffer.from(scene) },
        { name: 'Small@Spot.gdtf', data: storedZip([{ name: 'description.xml', data: Buffer.alloc(32 * 1024, 's') }]) },
        { name: BLADE, data: readFileSync(join(testDataDir, 'gdtf', BLADE)) }
      ])
    );
    const answers = join(home, 'dialog-answers.json');
    writeFileSync(answers, JSON.stringify({ open: rig }));
    const app = await App.start({ home, env: { KALVERIN_TEST_DIALOG_ANSWERS: answers } });
    try {
      await prepareDataFolder(app, data);
      await withSmallFileSystem(library, async () => {
        const earlier = join(library, 'Old@Type.gdtf');
        writeFileSync(earlier, Buffer.alloc(16 * 1024, 'o'));
        const before = { library: namesIn(library), shows: namesIn(join(kalverinData, 'shows', 'MVR')), models: namesIn(join(kalverinData, '3d files')) };
        await clickButton(app, 'Create or import');
        await clickButton(app, 'Import MVR');
        const failure = await app.waitFor(() =>
          document.body.innerText.split('\n').find((line) => line.startsWith('Import failed: '))
        );
        assert.equal(failure, `Import failed: Cannot import: ${BLADE} could not be written: No space left on device`);
        await app.screenshot('mvr-import-full-disk');
        assert.deepEqual(
          { library: namesIn(library), shows: namesIn(join(kalverinData, 'shows', 'MVR')), models: namesIn(join(kalverinData, '3d files')) },
          before
        );
        assert.deepEqual(readFileSync(earlier), Buffer.alloc(16 * 1024, 'o'));
      });
    } finally {
      await app.quit();
    }
  }
);
