// Steps the MVR cases share: an archive imported on the home page, and an exported archive
// read by the XML readers other programs are built on.
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';

import { clickButton, prepareDataFolder, waitForCanvas } from './editor-steps.mjs';
import { buildDir, testDataDir } from './harness.mjs';

// Picks the archive on the home page and waits for the imported scene; answers the show's id
// and the first progress line.
export async function importOnHomePage(app, data, fixtures, show = 'rig', layers = 1) {
  await prepareDataFolder(app, data);
  await clickButton(app, 'Create or import');
  await clickButton(app, 'Import MVR');
  const progress = await app.waitFor(() => document.querySelector('[data-testid="mvr-import-progress"]')?.innerText);
  await app.waitFor((text) => document.body.innerText.includes(text), {
    args: [`MVR imported — ${fixtures} fixtures, ${layers} layers`],
    timeout: 60000
  });
  const id = await app.execute(() => decodeURIComponent(location.pathname.split('/').pop()));
  await waitForCanvas(app, show);
  return { id, progress };
}

// The scene description of the archive as tinyxml2, pugixml and libxml2 read it against our
// own reader (tests/tools/scene_readers.h): `differences` and `markup` are empty when every
// reader sees every object, and `schema` holds what xmllint says against the published schema.
export function readByOtherReaders(archive) {
  const run = spawnSync(join(buildDir, 'tests', 'mvr-scene-readers'), [archive, join(testDataDir, 'schemas', 'mvr.xsd')], {
    encoding: 'utf8'
  });
  if (run.status !== 0 && run.status !== 1) throw new Error(`mvr-scene-readers: ${run.stderr}${run.error ?? ''}`);
  return JSON.parse(run.stdout);
}

// The bytes of an archive member, and the names of all of them.
export const memberOf = (archive, name) => spawnSync('unzip', ['-p', archive, name]).stdout;
export const membersOf = (archive) => spawnSync('unzip', ['-Z1', archive], { encoding: 'utf8' }).stdout.trim().split('\n');
