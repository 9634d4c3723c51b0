// Lists, filters, sorts and totals a show of 5,000 fixtures the way the scene table does,
// and prints the times.
import { performance } from 'node:perf_hooks';

import { startModuleServer } from './ui-modules.mjs';

const FIXTURES = 5000;
const LAYERS = 10;
const WINDOW = 60;

const server = await startModuleServer();

try {
  const { Scene } = await server.ssrLoadModule('three');
  const { MVRLayer, rawChildren } = await server.ssrLoadModule('/src/lib/editor/scene-model/index.ts');
  const { makeFixture } = await server.ssrLoadModule('/src/lib/editor/testing/fixtures.ts');
  const { objectColumns } = await server.ssrLoadModule('/src/lib/editor/columns/columns.ts');
  const { cellDisplayText, makeCellTextResolver } = await server.ssrLoadModule('/src/lib/editor/columns/cell-text.ts');
  const { listRows } = await server.ssrLoadModule('/src/lib/editor/table/table-rows.ts');
  const setups = await server.ssrLoadModule('/src/lib/editor/table/table-setup.ts');
  const { computeAggregates, breakdownLine } = await server.ssrLoadModule('/src/lib/editor/table/aggregates.ts');

  const scene = new Scene();
  const layers = Array.from({ length: LAYERS }, (_, k) => new MVRLayer(`Layer ${k}`));
  scene.add(...layers);
  const fixtures = Array.from({ length: FIXTURES }, (_, i) =>
    makeFixture({ name: `Spot ${i}`, mode: `Mode ${i % 4}`, id: i + 1, at: [1 + Math.floor(i / 32), 1 + (i % 32) * 16] })
  );
  fixtures.forEach((fixture, i) => layers[i % LAYERS].add(fixture));
  const access = { getDisplayChildren: rawChildren, isHelper: () => false };

  const time = (label, run, repeat = 5) => {
    run();
    const start = performance.now();
    for (let i = 0; i < repeat; i++) run();
    console.log(`${label}: ${((performance.now() - start) / repeat).toFixed(2)} ms`);
  };
  const base = { childrenOf: rawChildren, collapsed: new Set(), selectedOnly: false, selected: [] };
  const bySort = [{ columnId: 'patch', direction: 'desc' }, { columnId: 'mvrName', direction: 'asc' }];

  time(`list the tree of ${FIXTURES} fixtures`, () => listRows({ ...base, objects: scene.children }));
  time('list it sorted by patch and name', () => listRows({ ...base, objects: scene.children, sort: bySort }));
  time('list it filtered by mode contains "2" (flat)', () =>
    listRows({ ...base, objects: scene.children, filters: { advanced: [{ columnId: 'gdtfMode', op: 'contains', value: '2' }] } })
  );
  time(`cell texts of a window of ${WINDOW} rows × ${objectColumns.length} columns`, () => {
    for (const fixture of fixtures.slice(0, WINDOW)) for (const column of objectColumns) cellDisplayText(column, fixture, null);
  });
  time('totals of ID# and weight over all fixtures', () =>
    computeAggregates(fixtures, [{ columnId: 'fixtureID', fn: 'count' }, { columnId: 'gdtfWeight', fn: 'sum' }])
  );
  time('breakdown by mode', () => breakdownLine('gdtfMode', fixtures, makeCellTextResolver(null)));
  time('printed table grouped by layer', () => setups.buildSetupTable(scene, { ...setups.defaultTableSetup(), sort: bySort }, access));
} finally {
  await server.close();
}
