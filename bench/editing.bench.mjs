// Edits an arena-sized show the way the editor does and prints the script time of each step,
// for shows of 500 and 5,000 fixtures: selection and gizmo drag, saving, bulk edits, copies,
// labels and the drawers' refreshes.
import { performance } from 'node:perf_hooks';

import { startModuleServer } from './ui-modules.mjs';

const SIZES = [500, 5000];

const server = await startModuleServer();
const load = (path) => server.ssrLoadModule(path);

// The mean time of a step over some runs, after one run to warm up.
function time(run, repeat = 5) {
  run();
  const start = performance.now();
  for (let i = 0; i < repeat; i++) run();
  return (performance.now() - start) / repeat;
}

const ms = (value) => `${value.toFixed(2)} ms`;

try {
  const { installFakeDom } = await load('/src/lib/editor/testing/fake-dom.ts');
  const { SceneManager } = await load('/src/lib/editor/core/scene-manager.ts');
  const { buildLargeShow } = await load('/src/lib/editor/testing/large-show.ts');
  const { serializeShow } = await load('/src/lib/editor/show-document/serialize.ts');
  const { groupEntries } = await load('/src/lib/editor/organise/entries.ts');
  const { findGroupOfSelection } = await load('/src/lib/editor/table/selection-groups.ts');
  const { collectFixtureTypeRows } = await load('/src/lib/editor/drawers/fixture-types/fixture-types.ts');
  const { sceneTopLevel } = await load('/src/lib/editor/table/table-scene.ts');
  const { listRows } = await load('/src/lib/editor/table/table-rows.ts');
  const { objectColumns } = await load('/src/lib/editor/columns/columns.ts');
  const { cellDisplayText } = await load('/src/lib/editor/columns/cell-text.ts');
  const { ignoringMoves } = await load('/src/lib/editor/managers/show-change.ts');
  const { applyBulkEdit, parseBulkText } = await load('/src/lib/editor/table/bulk-edit.ts');

  const newShow = (fixtures) => {
    const dom = installFakeDom();
    const sceneManager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
    return { sceneManager, show: buildLargeShow(sceneManager, { fixtures }) };
  };

  // What the editor's lists work out again after a change of the show, as each of them decides:
  // the group list, the overlay's group, the fixture types and the Scene drawer's rows follow
  // edits; the cells of the table's shown rows (a window of 40) follow every change.
  const TABLE_WINDOW = 40;
  const followLists = (sceneManager) => {
    const childrenOf = sceneManager.transform.getDisplayChildren;
    let rows = [];
    const edited = ignoringMoves(() => {
      groupEntries(sceneManager.groupsList, childrenOf);
      const uuids = new Set(sceneManager.getSelectedObjects().map((object) => object.uuid));
      findGroupOfSelection(uuids, sceneManager.groupsList, childrenOf);
      collectFixtureTypeRows(sceneManager);
      const objects = sceneTopLevel(sceneManager);
      rows = listRows({ objects, childrenOf, collapsed: new Set(), selectedOnly: false, selected: [] });
    });
    return sceneManager.subscribeToChanges((change) => {
      edited(change);
      for (const row of rows.slice(0, TABLE_WINDOW)) for (const column of objectColumns) cellDisplayText(column, row.object, sceneManager);
    });
  };

  console.log('1. Selection: one gizmo drag step with its list refreshes');
  for (const size of SIZES) {
    const { sceneManager, show } = newShow(size);
    const stop = followLists(sceneManager);
    for (const count of [...new Set([Math.min(1000, size), size])]) {
      sceneManager.selection.selectMultiple(show.fixtures.slice(0, count));
      const controls = sceneManager.transform.transformControls;
      const step = time(() => {
        controls.object.position.x += 0.1;
        controls.dispatchEvent({ type: 'objectChange' });
      });
      const layer = show.layers[0];
      const view = time(() => sceneManager.transform.getDisplayChildren(layer), 50);
      console.log(`  ${size} fixtures, ${count} selected: drag step ${ms(step)}; display children of a layer ${ms(view)}`);
    }
    stop();
    sceneManager.dispose();
  }

  console.log('2. The show document a save writes, built with nothing and with everything selected (Ctrl+S to "Show saved": save.bench.mjs)');
  for (const size of SIZES) {
    const { sceneManager, show } = newShow(size);
    const record = { name: 'Arena', created: '2026-01-01T00:00:00.000Z' };
    sceneManager.selection.clearSelection();
    const none = time(() => serializeShow(sceneManager, record), 3);
    sceneManager.selection.selectMultiple(show.fixtures);
    const all = time(() => serializeShow(sceneManager, record), 3);
    console.log(`  ${size} fixtures: none selected ${ms(none)}, all selected ${ms(all)} (×${(all / none).toFixed(2)})`);
    sceneManager.dispose();
  }

  console.log('3. Bulk edit: "1+" and a range over every row, with the list refreshes');
  for (const size of SIZES) {
    const { sceneManager, show } = newShow(size);
    const stop = followLists(sceneManager);
    const column = objectColumns.find((entry) => entry.id === 'fixtureID');
    // As the selection overlay commits a typed run: the entry read for the column, then the
    // labels of the edited rows brought up to date.
    const bulk = (text) =>
      applyBulkEdit(sceneManager, column, show.fixtures, parseBulkText(text, column.id), () => sceneManager.refreshLabels(show.fixtures));
    let flip = false;
    const increment = time(() => bulk((flip = !flip) ? '1+' : '10001+'), 3);
    const range = time(() => bulk((flip = !flip) ? '1/5000' : '5000/1'), 3);
    const steps = sceneManager.history.undoStack.length;
    console.log(`  ${size} rows: increment ${ms(increment)}, range ${ms(range)}; ${steps} undo steps for 8 edits`);
    stop();
    sceneManager.dispose();
  }

  // The copy itself, without the undo that clears it away again: the median of some runs after
  // one to warm up. The garbage of earlier runs is collected first where node lets us (the
  // benchmarks run with --expose-gc), so a larger show's heap does not charge it to a copy.
  const timeCopies = (sceneManager, sources, copy, repeat = 9) => {
    const runs = [];
    for (let i = 0; i <= repeat; i++) {
      sceneManager.selection.selectMultiple(sources);
      globalThis.gc?.();
      const start = performance.now();
      copy();
      if (i > 0) runs.push(performance.now() - start);
      sceneManager.history.undo();
    }
    runs.sort((a, b) => a - b);
    return runs[Math.floor(repeat / 2)] / sources.length;
  };

  console.log('4. Copies under "Patch First": duplicate and linear array of a selection, per fixture');
  for (const size of SIZES) {
    const { sceneManager, show } = newShow(size);
    const report = [];
    for (const count of [150, 500]) {
      const sources = show.fixtures.slice(0, count);
      const duplicate = timeCopies(sceneManager, sources, () => sceneManager.cloneManager.duplicate());
      const array = timeCopies(sceneManager, sources, () => sceneManager.cloneManager.linearArray('x', 2, 0.5));
      // The copy and the automatic patch of each copied fixture, each a step of its own.
      sceneManager.history.clear();
      sceneManager.cloneManager.duplicate();
      const steps = sceneManager.history.undoStack.length;
      sceneManager.history.undo();
      report.push(`${count} copied: duplicate ${ms(duplicate)}, array ${ms(array)} per fixture, ${steps} undo steps kept`);
    }
    console.log(`  ${size} fixtures: ${report.join('; ')}`);
    sceneManager.dispose();
  }

  // The fake page has no 2D canvas, so laying out a label's text costs less here than in the web
  // view; the count of labels built again is the figure that carries over.
  console.log('5. Labels: ID# on top and Name below over every fixture, then one fixture renamed, as the table refreshes it; each with its drawing placed');
  for (const size of SIZES) {
    const { sceneManager, show } = newShow(size);
    const labels = sceneManager.labelManager;
    const columns = (id) => [{ id, color: '#ffffff' }];
    const setup = { enabled: true, slots: [{ position: 'top', columns: columns('fixtureID') }, { position: 'bottom', columns: columns('mvrName') }] };
    const camera = sceneManager.cameraManager.getActiveCamera();
    const full = time(() => {
      labels.setConfig(setup);
      sceneManager.refreshLabels();
      labels.orientLabels(camera);
    }, 2);
    const built = () => show.fixtures.flatMap((fixture) => labels.labelsOf(fixture));
    let k = 0;
    const one = time(() => {
      show.fixtures[0].name = `Renamed ${k++}`;
      sceneManager.refreshLabels([show.fixtures[0]]);
      labels.orientLabels(camera);
    }, 5);
    const before = built();
    show.fixtures[0].name = `Renamed ${k++}`;
    sceneManager.refreshLabels([show.fixtures[0]]);
    const rebuilt = built().filter((lines, index) => lines !== before[index]).length;
    const placed = time(() => labels.orientLabels(camera), 10);
    console.log(
      `  ${size} fixtures: all ${before.length} labels built ${ms(full)}; after one rename ${ms(one)}, ${rebuilt} label built again; ` +
        `placing them for a drawing ${ms(placed)}`
    );
    sceneManager.dispose();
  }

  console.log('6. Drawers and overlay: what an edit notification costs them, and the overlay rows drawn');
  const { rowWindow } = await load('/src/lib/editor/table/row-window.ts');
  for (const size of SIZES) {
    const { sceneManager, show } = newShow(size);
    sceneManager.selection.selectMultiple(show.fixtures);
    const types = time(() => collectFixtureTypeRows(sceneManager), 10);
    const groups = time(() => groupEntries(sceneManager.groupsList, sceneManager.transform.getDisplayChildren), 10);
    const { first, last } = rowWindow(0, 128, size, 24, 4);
    console.log(
      `  ${size} fixtures, all selected: fixture types drawer ${ms(types)}, group list ${ms(groups)} per edit, none per move; ` +
        `overlay draws ${last - first} of ${size} rows`
    );
    sceneManager.dispose();
  }
} finally {
  await server.close();
}
