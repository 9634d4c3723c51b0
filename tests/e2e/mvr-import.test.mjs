import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { answerSaveDialog, chooseToolbarAction, clickButton, prepareDataFolder, saveKeys, waitForCanvas } from './editor-steps.mjs';
import { App, makeHome, sleep, testDataDir } from './harness.mjs';
import { boxGltf, sceneDescription, storedZip } from './mvr-builder.mjs';

const BLADE = 'Robe_Lighting@Robin_MMX_Blade@2023-07-25__Beam_revision.gdtf';
const PROGRESS_TEXTS = /^(Importing MVR…|Preparing import…|Extracting resources…|Parsing scene|Building geometry)/;

// A rig of three fixtures of one type, a truss and a riser, each with a glTF model.
function writeRig(folder, more = '') {
  mkdirSync(folder, { recursive: true });
  const path = join(folder, 'rig.mvr');
  const scene = sceneDescription({ spec: BLADE, mode: 'Mode 1 - Standard', fixtures: 3, more });
  writeFileSync(
    path,
    storedZip([
      { name: 'GeneralSceneDescription.xml', data: Buffer.from(scene) },
      { name: BLADE, data: readFileSync(join(testDataDir, 'gdtf', BLADE)) },
      { name: 'models/truss.gltf', data: boxGltf([6, 0.3, 0.3], [0.75, 0.75, 0.75]) },
      { name: 'models\\riser.gltf', data: boxGltf([2, 0.4, 1], [0.2, 0.4, 0.9]) }
    ])
  );
  return path;
}

// What a reload must give back: each object's identity, place and model.
const savedObjects = (path) =>
  JSON.parse(readFileSync(path, 'utf8')).objects.map(({ id, parentId, name, type, position, rotation, scale, userData }) => ({
    id,
    parentId,
    name,
    type,
    position,
    rotation,
    scale,
    geometry: userData.geometry
  }));

// Model files load after the scene is built; give them a moment before a picture is taken.
const modelsSettle = () => sleep(1500);

// Picks the archive on the home page and waits for the imported scene; answers the show's id
// and the first progress line.
async function importOnHomePage(app, data, fixtures) {
  await prepareDataFolder(app, data);
  await clickButton(app, 'Create or import');
  await clickButton(app, 'Import MVR');
  const progress = await app.waitFor(() => document.querySelector('[data-testid="mvr-import-progress"]')?.innerText);
  await app.waitFor((text) => document.body.innerText.includes(text), { args: [`MVR imported — ${fixtures} fixtures, 1 layers`] });
  const id = await app.execute(() => decodeURIComponent(location.pathname.split('/').pop()));
  await waitForCanvas(app, 'rig');
  return { id, progress };
}

test('an MVR archive picked on the home page is imported with progress, saved and reopened', async () => {
  const home = makeHome();
  const data = join(home, 'lighting');
  const kalverinData = join(data, 'KALVERIN_data');
  const mvrPath = writeRig(join(home, 'rigs'));
  const answers = join(home, 'dialog-answers.json');
  writeFileSync(answers, JSON.stringify({ open: mvrPath }));
  const documentPath = join(kalverinData, 'shows', 'json', 'rig.json');
  const env = { KALVERIN_TEST_DIALOG_ANSWERS: answers };
  let id;
  let firstSave;

  const first = await App.start({ home, env });
  try {
    const imported = await importOnHomePage(first, data, 3);
    id = imported.id;
    assert.match(imported.progress, PROGRESS_TEXTS);
    // Every fixture got its model: no toast speaks of placeholders.
    assert.doesNotMatch(await first.text(), /placeholder geometry/);
    await modelsSettle();
    await first.screenshot('mvr-import-scene');

    assert.ok(existsSync(join(kalverinData, 'fixture library', 'gdtf-files', BLADE)), 'the fixture type is in the library');
    for (const model of ['truss.gltf', 'riser.gltf']) assert.ok(existsSync(join(kalverinData, '3d files', model)), model);
    assert.ok(existsSync(join(kalverinData, 'shows', 'MVR', 'rig.mvr')), 'the archive is kept');

    await answerSaveDialog(first, documentPath);
    await saveKeys(first);
    await first.waitFor(() => document.body.innerText.includes('Show saved'));
    const saved = JSON.parse(readFileSync(documentPath, 'utf8'));
    const byType = (type) => saved.objects.filter((object) => object.type === type);
    assert.deepEqual(byType('MVRFixture').map((fixture) => fixture.name), ['Blade 1', 'Blade 2', 'Blade 3']);
    assert.deepEqual(byType('MVRFixture')[0].position, [-2, 3, 0]);
    assert.deepEqual(byType('MVRTruss')[0].userData.geometry, { kind: 'import', relativePath: 'truss.gltf', format: 'gltf' });
    assert.deepEqual(byType('MVRSceneObject')[0].userData.geometry, { kind: 'import', relativePath: 'riser.gltf', format: 'gltf' });
    assert.deepEqual(
      saved.gdtfFixtures.map((fixture) => fixture.filePath),
      Array(3).fill(join(kalverinData, 'fixture library', 'gdtf-files', BLADE))
    );
    firstSave = savedObjects(documentPath);
  } finally {
    await first.quit();
  }

  const second = await App.start({ home });
  try {
    await second.navigate(`/shows/${encodeURIComponent(id)}`);
    await waitForCanvas(second, 'rig');
    await modelsSettle();
    await second.screenshot('mvr-import-reopened');
    // The reopened scene writes the document anew.
    rmSync(documentPath);
    await saveKeys(second);
    await second.waitFor(() => document.body.innerText.includes('Show saved'));
    assert.deepEqual(savedObjects(documentPath), firstSave);
  } finally {
    await second.quit();
  }
});

test('an imported show exports an archive the published schema accepts, naming what it could not hold', async () => {
  const home = makeHome();
  const data = join(home, 'lighting');
  // MVR gives focus points no child list: the marker inside this one has no place in an export.
  const focus = `
          <FocusPoint name="Centre" uuid="00000000-0000-4000-8000-000000000050">
            <Matrix>{1,0,0}{0,1,0}{0,0,1}{0,2000,0}</Matrix>
            <ChildList><SceneObject name="Marker" uuid="00000000-0000-4000-8000-000000000051"/></ChildList>
          </FocusPoint>`;
  const answers = join(home, 'dialog-answers.json');
  writeFileSync(answers, JSON.stringify({ open: writeRig(join(home, 'rigs'), focus) }));
  const exported = join(home, 'exports', 'rig-again.mvr');
  mkdirSync(join(home, 'exports'));
  const app = await App.start({ home, env: { KALVERIN_TEST_DIALOG_ANSWERS: answers } });
  try {
    await importOnHomePage(app, data, 3);
    await answerSaveDialog(app, exported);
    await chooseToolbarAction(app, 'File', 'Export MVR');
    await app.waitFor(() => document.body.innerText.includes('MVR exported: rig-again.mvr'));
    const notWritten = await app.waitFor(() =>
      document.body.innerText.split('\n').find((line) => line.startsWith('Not written to the MVR file: '))
    );
    assert.equal(
      notWritten,
      "Not written to the MVR file: FocusPoint 'Centre': the objects inside it not written: a FocusPoint has no place for it"
    );
    await app.screenshot('mvr-export-not-written');
  } finally {
    await app.quit();
  }
  const xml = spawnSync('unzip', ['-p', exported, 'GeneralSceneDescription.xml'], { encoding: 'utf8' }).stdout;
  const xmlPath = join(home, 'scene.xml');
  writeFileSync(xmlPath, xml);
  const lint = spawnSync('xmllint', ['--noout', '--schema', join(testDataDir, 'schemas', 'mvr.xsd'), xmlPath], { encoding: 'utf8' });
  assert.equal(lint.status, 0, lint.stderr);
  assert.match(xml, /<Fixture name="Blade 1" uuid="00000000-0000-4000-8000-000000000100">/);
});
