// MVR files going out and coming back: the textured models of another program's file, and a
// show of ours with coloured layers, exported and imported with the pointer.
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { answerSaveDialog, chooseToolbarAction, openSavedShow, showDocumentWith, showDrawer, waitForCanvas } from './editor-steps.mjs';
import { App, makeHome, projectRoot, sleep, testDataDir } from './harness.mjs';
import { importOnHomePage, memberOf, membersOf, readByOtherReaders } from './mvr-steps.mjs';
import { clickAt, programWindow } from './x-input.mjs';

// Model files load after the scene is built; give them a moment before a picture is taken.
const modelsSettle = () => sleep(3000);

test('an MVR of another program gives back its textured models and their images byte for byte', async () => {
  const home = makeHome();
  const data = join(home, 'lighting');
  mkdirSync(join(home, 'rigs'));
  mkdirSync(join(home, 'exports'));
  // A CAD tool's export: 100 glb models, some naming the images beside them.
  const source = join(home, 'rigs', 'scene_objects.mvr');
  copyFileSync(join(testDataDir, 'mvr', 'scene_objects.mvr'), source);
  const exported = join(home, 'exports', 'scene_objects-again.mvr');
  const answers = join(home, 'dialog-answers.json');
  writeFileSync(answers, JSON.stringify({ open: source }));
  const app = await App.start({ home, env: { KALVERIN_TEST_DIALOG_ANSWERS: answers } });
  try {
    await importOnHomePage(app, data, 72, 'scene_objects', 7);
    await modelsSettle();
    // The page draws the models without their images, as it draws every model.
    assert.doesNotMatch(await app.text(), /Object model failed to load/);
    await app.screenshot('mvr-textured-import');
    await answerSaveDialog(app, exported);
    await chooseToolbarAction(app, 'File', 'Export MVR');
    await app.waitFor(() => document.body.innerText.includes('MVR exported: scene_objects-again.mvr'));
  } finally {
    await app.quit();
  }
  const carried = membersOf(source).filter((name) => /\.(png|glb)$/i.test(name));
  assert.equal(carried.filter((name) => name.endsWith('.png')).length, 3);
  const written = new Set(membersOf(exported));
  for (const name of carried) {
    assert.ok(written.has(name), `${name} is in the export`);
    assert.ok(memberOf(exported, name).equals(memberOf(source, name)), `${name} comes back byte for byte`);
  }
  const readers = readByOtherReaders(exported);
  assert.deepEqual([readers.differences, readers.markup], [[], []]);
});

const uuid = (n) => `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
const place = (position) => ({ position, rotation: [0, 0, 0, 'XYZ'], scale: [1, 1, 1] });
const STAGE_RED = '#ef4444';
const FLOOR_BLUE = '#3b82f6';

// Two coloured layers, each with a box in front of the first camera; the first also holds a
// truss the program draws itself.
function colouredShow() {
  const object = (id, parentId, name, type, where, userData = {}) => ({ id, parentId, name, type, ...where, userData });
  const box = { kind: 'primitive', primitive: 'box', params: { width: 1.5, height: 1.5, depth: 1.5 } };
  const truss = { trussShape: 'rectangular', trussSection: { width: 0.29, height: 0.29 }, length: 4, trussSource: 'parametric' };
  const [stage, floor] = [uuid(1), uuid(2)];
  return showDocumentWith('Colours', [
    object(stage, null, 'Stage', 'MVRLayer', place([0, 0, 0]), { layerColor: STAGE_RED }),
    object(uuid(11), stage, 'Red box', 'MVRSceneObject', place([-1.5, 0.75, 0]), { geometry: box }),
    object(uuid(12), stage, 'Truss', 'MVRTruss', place([-2, 3, 0]), { kalverin: truss }),
    object(floor, null, 'Floor', 'MVRLayer', place([0, 0, 0]), { layerColor: FLOOR_BLUE }),
    object(uuid(21), floor, 'Blue box', 'MVRSceneObject', place([1.5, 0.75, 0]), { geometry: box })
  ]);
}

// The Layers drawer's rows: name, the colour its field shows, and whether it says it has none.
const layerRows = (app) =>
  app.waitFor(() => {
    const rows = [...document.querySelectorAll('[data-testid="layers-list"] li')];
    return (
      rows.length === 2 &&
      rows.map((row) => [row.innerText.trim().split('\n')[0], row.querySelector('input[type="color"]').value, row.querySelector('[data-no-colour]') !== null])
    );
  });

// Pixels of the 3D view in the red and in the blue of the two layers, once both are drawn.
function bothLayerColoursDrawn() {
  const canvas = document.querySelector('canvas[aria-label^="3D scene"]');
  const copy = document.createElement('canvas');
  [copy.width, copy.height] = [canvas.width, canvas.height];
  const context = copy.getContext('2d');
  context.drawImage(canvas, 0, 0);
  const { data } = context.getImageData(0, 0, copy.width, copy.height);
  let [red, blue] = [0, 0];
  for (let i = 0; i < data.length; i += 4) {
    const [r, g, b] = [data[i], data[i + 1], data[i + 2]];
    if (r > 100 && r > 2 * g && r > 2 * b) red += 1;
    if (b > 100 && b > 1.5 * r && b > g) blue += 1;
  }
  return red > 500 && blue > 500 && { red, blue };
}

// The middle of the element of the selector whose text or label is `text`, once the page
// finds the element itself there (drawers and menus slide in).
const middleOf = (app, selector, text) =>
  app.waitFor(
    (wanted, label) => {
      const element = [...document.querySelectorAll(wanted)].find(
        (candidate) => candidate.innerText?.trim().split('\n')[0] === label || candidate.getAttribute('aria-label') === label
      );
      const rect = element?.getBoundingClientRect();
      const middle = rect && { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
      return middle && element.contains(document.elementFromPoint(middle.x, middle.y)) && middle;
    },
    { args: [selector, text] }
  );

async function clickWithPointer(app, window, selector, text) {
  await clickAt(window, await middleOf(app, selector, text));
}

test('a show of two coloured layers, exported and imported with the pointer, shows both colours again', async () => {
  const home = makeHome();
  const exported = join(home, 'colours.mvr');
  const answers = join(home, 'dialog-answers.json');
  writeFileSync(answers, JSON.stringify({ open: exported, save: exported }));
  const app = await App.start({ home, env: { KALVERIN_TEST_DIALOG_ANSWERS: answers } });
  const shown = [
    ['Stage', STAGE_RED, false],
    ['Floor', FLOOR_BLUE, false]
  ];
  try {
    await openSavedShow(app, { id: 'colours', name: 'Colours', document: colouredShow() });
    const window = await programWindow(app);
    await showDrawer(app, 'layers');
    assert.deepEqual(await layerRows(app), shown);
    await app.waitFor(bothLayerColoursDrawn, { timeout: 30000 });
    await app.screenshot('layer-colours-before-export');

    await clickWithPointer(app, window, '[role="toolbar"] button[aria-expanded]', 'File');
    await clickWithPointer(app, window, '[role="menuitem"]', 'Export MVR');
    await app.waitFor(() => document.body.innerText.includes('MVR exported: colours.mvr'));
    const records = JSON.parse(memberOf(exported, 'KALVERIN.json').toString('utf8')).objects;
    assert.deepEqual(
      records.filter((record) => record.layerColor).map((record) => record.layerColor),
      [STAGE_RED, FLOOR_BLUE]
    );
    const readers = readByOtherReaders(exported);
    assert.deepEqual([readers.differences, readers.markup, readers.schema], [[], [], []]);

    await app.navigate('/');
    await clickWithPointer(app, window, 'button', 'Create or import');
    await clickWithPointer(app, window, 'button', 'Import MVR');
    await app.waitFor(() => document.body.innerText.includes('MVR imported — 0 fixtures, 2 layers'), { timeout: 60000 });
    await waitForCanvas(app, 'colours');
    await showDrawer(app, 'layers');
    assert.deepEqual(await layerRows(app), shown);
    const drawn = await app.waitFor(bothLayerColoursDrawn, { timeout: 30000 });
    await app.screenshot('layer-colours-after-import');
    assert.ok(drawn.red > 500 && drawn.blue > 500, JSON.stringify(drawn));
  } finally {
    await app.quit();
  }
});

// three.js as the page has it, for its own glTF loader under Node.
const three = (path) => import(pathToFileURL(join(projectRoot, 'ui', 'node_modules', 'three', path)).href);

// The size of a GLB's scene as three.js's loader reads it: (x, y, z) in the file's units.
async function loadedSize(bytes) {
  const [{ GLTFLoader }, { Box3, Vector3 }] = await Promise.all([three('examples/jsm/loaders/GLTFLoader.js'), three('build/three.module.js')]);
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  const gltf = await new GLTFLoader().parseAsync(buffer, '');
  return new Box3().setFromObject(gltf.scene).getSize(new Vector3()).toArray();
}

// Shapes the program draws, with the box the editor draws each in, in its own frame (x along a
// truss, metres, Y up): chord tubes of 0.08 × the smaller side stand out of a truss's section.
const F34 = { width: 0.29, height: 0.29 };
const TRIANGLE = { width: 0.39, height: 0.35 };
const drawnShapes = [
  {
    id: uuid(31),
    name: 'Front truss',
    type: 'MVRTruss',
    position: [0, 2.6, -1.5],
    userData: { kalverin: { trussShape: 'rectangular', trussSection: F34, length: 4, trussSource: 'parametric' } },
    box: [4, 0.29 + 2 * 0.0232, 0.29 + 2 * 0.0232]
  },
  {
    id: uuid(32),
    name: 'Side truss',
    type: 'MVRTruss',
    position: [0, 1.5, -0.5],
    userData: { kalverin: { trussShape: 'triangulated', trussSection: TRIANGLE, length: 3, trussSource: 'parametric' } },
    box: [3, 0.35 + 2 * 0.028, 0.39 + 2 * 0.028]
  },
  {
    id: uuid(33),
    name: 'Riser',
    type: 'MVRSceneObject',
    position: [0, 0.25, 1],
    userData: { geometry: { kind: 'primitive', primitive: 'box', params: { width: 1.5, height: 0.5, depth: 2 } } },
    box: [1.5, 0.5, 2]
  }
];

const drawnShow = () =>
  showDocumentWith('Drawn', [
    { id: uuid(3), parentId: null, name: 'Stage', type: 'MVRLayer', ...place([0, 0, 0]), userData: {} },
    ...drawnShapes.map(({ id, name, type, position, userData }) => ({ id, parentId: uuid(3), name, type, ...place(position), userData }))
  ]);

// The rows of the Scene Hierarchy by object, in lower case, and how often each is there.
const hierarchyRows = (app) =>
  app.execute(() => {
    const counts = {};
    for (const row of document.querySelectorAll('tr[data-uuid]')) {
      const id = row.dataset.uuid.toLowerCase();
      counts[id] = (counts[id] ?? 0) + 1;
    }
    return counts;
  });

test('trusses and boxes the program draws reach other programs as model files of their size, and come back once each', async () => {
  const home = makeHome();
  const exported = join(home, 'drawn.mvr');
  const answers = join(home, 'dialog-answers.json');
  writeFileSync(answers, JSON.stringify({ open: exported, save: exported }));
  const app = await App.start({ home, env: { KALVERIN_TEST_DIALOG_ANSWERS: answers } });
  const ids = drawnShapes.map(({ id }) => id);
  try {
    const { root } = await openSavedShow(app, { id: 'drawn', name: 'Drawn', document: drawnShow() });
    const window = await programWindow(app);
    await app.screenshot('drawn-shapes-before-export');

    await clickWithPointer(app, window, '[role="toolbar"] button[aria-expanded]', 'File');
    await clickWithPointer(app, window, '[role="menuitem"]', 'Export MVR');
    await app.waitFor(() => document.body.innerText.includes('MVR exported: drawn.mvr'));
    await sleep(500);
    assert.doesNotMatch(await app.text(), /Not written to the MVR file/);

    // Every reader finds one model file for each shape; the archive holds it, and three.js
    // loads it at the size the editor draws the object.
    const readers = readByOtherReaders(exported);
    assert.deepEqual([readers.differences, readers.markup, readers.schema], [[], [], []]);
    const files = ids.map((id) => readers.models.tinyxml2[id.toUpperCase()]);
    for (const reader of ['tinyxml2', 'pugixml', 'libxml2']) {
      assert.deepEqual(ids.map((id) => readers.models[reader][id.toUpperCase()]), files, reader);
    }
    assert.ok(files.every((names) => names?.length === 1), JSON.stringify(files));
    assert.equal(new Set(files.flat()).size, 3);
    const members = new Set(membersOf(exported));
    for (const [i, [file]] of files.entries()) {
      assert.ok(members.has(file), `${file} is in the archive`);
      const size = await loadedSize(memberOf(exported, file));
      size.forEach((value, axis) => {
        const want = drawnShapes[i].box[axis];
        assert.ok(Math.abs(value - want) <= 0.01 * want, `${drawnShapes[i].name}: ${size} against ${drawnShapes[i].box}`);
      });
    }
    // Nothing of them was left beside the models.
    assert.deepEqual(existsSync(join(root, '3d files')) ? readdirSync(join(root, '3d files')) : [], []);

    await app.navigate('/');
    await clickWithPointer(app, window, 'button', 'Create or import');
    await clickWithPointer(app, window, 'button', 'Import MVR');
    await app.waitFor(() => document.body.innerText.includes('MVR imported — 0 fixtures, 1 layers'), { timeout: 60000 });
    await waitForCanvas(app, 'drawn');
    await modelsSettle();
    assert.doesNotMatch(await app.text(), /Object model failed to load/);
    await app.screenshot('drawn-shapes-after-import');
    await showDrawer(app, 'hierarchy');
    await app.waitFor((id) => document.querySelector(`tr[data-uuid="${id}" i]`), { args: [ids[2]] });
    const rows = await hierarchyRows(app);
    assert.deepEqual(ids.map((id) => rows[id]), [1, 1, 1]);
    // The import drew the shapes from the show's own records: their files were not unpacked.
    assert.deepEqual(existsSync(join(root, '3d files')) ? readdirSync(join(root, '3d files')) : [], []);
  } finally {
    await app.quit();
  }
});
