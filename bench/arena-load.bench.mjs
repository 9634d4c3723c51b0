// The page's own work on the arena rig, under Node: the MVR import, the opening of the saved
// show and of a 50,000-object show made from it, through the same modules the editor runs,
// with the real native commands answering (through the command-line driver) and a scene
// without WebGL. Prints the steps the page marks and the work after the load step by step;
// run with `node --cpu-prof` for a profile of that work.
import { mkdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';

import { makeHome } from '../tests/e2e/harness.mjs';
import { ARENA_TYPES, largeShowFrom, writeArenaRig } from './arena-rig.mjs';
import { startInvokeSession } from './invoke-session.mjs';
import { startModuleServer } from './ui-modules.mjs';

const SIZES = (process.env.ARENA_SIZES ?? '500,5000').split(',').map(Number);
const LARGE_SHOW_OBJECTS = Number(process.env.ARENA_LARGE_SHOW ?? 50000);
const DRAG_STEPS = 10;
const MANY_DRAGGED = 1000;

// The driver writes an answer's bytes as {"$base64": "..."} where the page gets a Uint8Array:
// the whole answer or one member of it.
const isBase64 = (value) => value !== null && typeof value === 'object' && typeof value.$base64 === 'string';
const bytesOf = (value) => new Uint8Array(Buffer.from(value.$base64, 'base64'));

function withBytes(answer) {
  if (isBase64(answer)) return bytesOf(answer);
  if (answer === null || typeof answer !== 'object') return answer;
  const key = Object.keys(answer).find((name) => isBase64(answer[name]));
  return key === undefined ? answer : { ...answer, [key]: bytesOf(answer[key]) };
}

function plugin(op, args) {
  switch (op) {
    case 'fs.read_text_file':
      return readFileSync(args.path, 'utf8');
    case 'fs.stat': {
      const info = statSync(args.path);
      return { size: info.size, isFile: info.isFile(), isDirectory: info.isDirectory(), version: `${info.ino}:${info.size}:${info.mtimeMs}` };
    }
    case 'fs.exists':
      try {
        statSync(args.path);
        return true;
      } catch {
        return false;
      }
    default:
      throw new Error(`${op} is not answered here`);
  }
}

// Model files as the local-file scheme serves them.
const LOCAL_FILES = 'kalverin-file://localhost';
const networkFetch = globalThis.fetch;
globalThis.fetch = async (input, init) => {
  const url = String(input.url ?? input);
  if (!url.startsWith(LOCAL_FILES)) return networkFetch(input, init);
  return new Response(readFileSync(decodeURIComponent(url.slice(LOCAL_FILES.length))));
};

// three.js's file loader tells its progress with an event Node lacks.
globalThis.ProgressEvent ??= class extends Event {};

const server = await startModuleServer();
const load = (path) => server.ssrLoadModule(path);
const session = startInvokeSession();

// Milliseconds of one step.
function timed(step) {
  const start = performance.now();
  step();
  return performance.now() - start;
}

try {
  const { installFakeDom } = await load('/src/lib/editor/testing/fake-dom.ts');
  const { SceneManager } = await load('/src/lib/editor/core/scene-manager.ts');
  const { setTransport } = await load('/src/lib/shell/transport.ts');
  const { readMvrArchive } = await load('/src/lib/services/mvr-import/import.ts');
  const { importMvr } = await load('/src/lib/editor/show-document/mvr-import.ts');
  const { serializeShow } = await load('/src/lib/editor/show-document/serialize.ts');
  const { loadShowDocument } = await load('/src/lib/editor/show-document/load.ts');
  const { memoryStorage } = await load('/src/lib/services/test-support.ts');
  const { LOAD_MARK_PREFIX } = await load('/src/lib/services/load-marks.ts');
  const { sceneTopLevel } = await load('/src/lib/editor/table/table-scene.ts');
  const { listRows, searchTopLevel } = await load('/src/lib/editor/table/table-rows.ts');
  const { defaultTableSetup, filterAndSortTop } = await load('/src/lib/editor/table/table-setup.ts');
  const { makeCellTextResolver } = await load('/src/lib/editor/columns/cell-text.ts');
  const { collectFixtureTypeRows } = await load('/src/lib/editor/drawers/fixture-types/fixture-types.ts');
  const { groupEntries, layerEntries } = await load('/src/lib/editor/organise/entries.ts');
  const { countFixturesWithoutModel } = await load('/src/lib/editor/scene-model/fixture-type-model.ts');

  setTransport(async (message) => {
    if (message.kind === 'plugin') return plugin(message.op, message.args);
    const { line } = await session.request(message.cmd, message.args);
    return withBytes(JSON.parse(line).ok);
  });

  // The renderer's own script without WebGL: the world matrices it updates and the tree it walks.
  const walkAsTheRendererDoes = (scene) => {
    if (scene.matrixWorldAutoUpdate) scene.updateMatrixWorld();
    scene.traverseVisible(() => {});
  };
  const newScene = () => {
    const dom = installFakeDom();
    dom.renderer.render = walkAsTheRendererDoes;
    return new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
  };

  // The page's work after the load, step by step: what its lists and drawers read, the first
  // frame's own work (without WebGL), and a click's picking.
  function afterLoad(sceneManager) {
    const steps = {};
    steps['page indexes'] = timed(() => {
      sceneManager.refreshLabels();
      sceneManager.layerManager.initFromScene();
      sceneManager.patchManager.invalidate();
      countFixturesWithoutModel(sceneManager);
    });
    steps['scene table'] = timed(() => {
      const childrenOf = sceneManager.transform.getDisplayChildren;
      const text = makeCellTextResolver(sceneManager, 'blank');
      const top = filterAndSortTop(sceneTopLevel(sceneManager), defaultTableSetup(), text);
      const searched = searchTopLevel(top, '', childrenOf);
      listRows({ objects: searched.objects, childrenOf, collapsed: new Set(), selectedOnly: false, selected: [], referenceText: text });
    });
    steps['fixture types'] = timed(() => collectFixtureTypeRows(sceneManager));
    steps['patch'] = timed(() => {
      sceneManager.patchManager.getUniverses();
      sceneManager.patchManager.getCollisions();
      sceneManager.patchManager.getOccupancyMap(1);
    });
    steps['organise'] = timed(() => {
      layerEntries(sceneManager.layersList);
      groupEntries(sceneManager.groupsList, sceneManager.transform.getDisplayChildren);
    });
    steps['frame'] = timed(() => drawFrame(sceneManager));
    steps['click'] = timed(() => sceneManager.events.intersectionsAt(400, 300));
    return { ...steps, ...editing(sceneManager) };
  }

  // One frame's own work without WebGL: the viewport's drawing of the active camera.
  function drawFrame(sceneManager) {
    sceneManager.viewport.draw(sceneManager.cameraManager.getActiveCamera());
  }

  // A gizmo drag of the selection: each step moves the gizmo's object and draws a frame; the
  // mean ms of a step.
  function dragSteps(sceneManager, selected) {
    sceneManager.selection.selectMultiple(selected);
    drawFrame(sceneManager);
    const { transformControls } = sceneManager.transform;
    transformControls.dispatchEvent({ type: 'mouseDown' });
    const time = timed(() => {
      for (let step = 0; step < DRAG_STEPS; step++) {
        transformControls.object.position.x += 0.1;
        transformControls.dispatchEvent({ type: 'objectChange' });
        drawFrame(sceneManager);
      }
    });
    transformControls.dispatchEvent({ type: 'mouseUp' });
    return time / DRAG_STEPS;
  }

  // The work of editing after the load: a click's selection (its frame's slots written) and
  // drags of one fixture and of many.
  function editing(sceneManager) {
    const fixtures = [];
    sceneManager.traverse((node) => node.type === 'MVRFixture' && fixtures.push(node));
    drawFrame(sceneManager);
    sceneManager.selection.selectObject(fixtures[0]);
    drawFrame(sceneManager);
    const clickSlots = sceneManager.partBatches.slotsWritten;
    drawFrame(sceneManager);
    const idleSlots = sceneManager.partBatches.slotsWritten;
    return {
      'click slots': clickSlots,
      'idle slots': idleSlots,
      'drag 1': dragSteps(sceneManager, fixtures.slice(0, 1)),
      [`drag ${MANY_DRAGGED}`]: dragSteps(sceneManager, fixtures.slice(0, MANY_DRAGGED))
    };
  }

  // The marks of the load, as milliseconds from its start.
  function loadSteps(start) {
    const marks = performance.getEntriesByType('mark').filter((mark) => mark.name.startsWith(LOAD_MARK_PREFIX));
    performance.clearMarks();
    return Object.fromEntries(marks.map((mark) => [mark.name.slice(LOAD_MARK_PREFIX.length), mark.startTime - start]));
  }

  const rows = [];
  async function measure(what, run) {
    const sceneManager = newScene();
    performance.clearMarks();
    const start = performance.now();
    await run(sceneManager);
    const loaded = performance.now() - start;
    rows.push({ what, loaded, marks: loadSteps(start), after: afterLoad(sceneManager) });
    return sceneManager;
  }

  for (const fixtures of SIZES) {
    const home = makeHome();
    const data = join(home, 'KALVERIN_data');
    globalThis.localStorage = memoryStorage({ kalverin_settings: JSON.stringify({ dataDirectory: home }) });
    const folders = {
      gdtfOutputDir: join(data, 'fixture library', 'gdtf-files'),
      mvrOutputDir: join(data, 'shows', 'MVR'),
      modelsOutputDir: join(data, '3d files')
    };
    for (const folder of Object.values(folders)) mkdirSync(folder, { recursive: true });
    const name = `arena-${fixtures}`;
    const path = writeArenaRig(join(home, 'rigs'), name, fixtures, ARENA_TYPES);
    const imported = await measure(`import ${fixtures}`, (sceneManager) => importMvr(readMvrArchive(path, folders), sceneManager, folders, name));
    const document = serializeShow(imported, { name, created: new Date().toISOString() });
    imported.dispose();
    const text = JSON.stringify(document, null, 2);
    (await measure(`open ${fixtures}`, (sceneManager) => loadShowDocument(sceneManager, JSON.parse(text)))).dispose();
    if (fixtures === Math.max(...SIZES)) {
      const large = JSON.stringify(largeShowFrom(document, LARGE_SHOW_OBJECTS), null, 2);
      (await measure(`open ${LARGE_SHOW_OBJECTS}`, (sceneManager) => loadShowDocument(sceneManager, JSON.parse(large)))).dispose();
    }
  }

  const marks = [...new Set(rows.flatMap((row) => Object.keys(row.marks)))];
  const after = Object.keys(rows[0].after);
  const columns = [['opening', (row) => row.what], ['load', (row) => row.loaded], ...marks.map((mark) => [mark, (row) => row.marks[mark]]), ...after.map((step) => [step, (row) => row.after[step]])];
  console.log(`The page's own work under Node (no WebGL): ms from the start of each opening to each step it marks, and the work after it, step by step; then the slots of the shared-part batches written by a selection click's frame and by a frame with nothing changed, and the ms of one step of a gizmo drag of 1 and of ${MANY_DRAGGED} fixtures, frame included`);
  console.log(columns.map(([heading]) => heading).join('  '));
  for (const row of rows) {
    console.log(columns.map(([heading, value]) => {
      const v = value(row);
      return (typeof v === 'number' ? (Number.isInteger(v) ? String(v) : v.toFixed(1)) : String(v ?? '-')).padStart(heading.length);
    }).join('  '));
  }
} finally {
  await session.end();
  await server.close();
}
