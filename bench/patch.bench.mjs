// Auto-patches large rigs and prints the times.
import { performance } from 'node:perf_hooks';

import { startModuleServer } from './ui-modules.mjs';

const FIXTURES = 5000;
const TYPES = 10;
const ADDED = 500;
const CHANNELS = [1, 4, 8, 12, 16, 20, 24, 32, 40, 48];

const server = await startModuleServer();

try {
  const { fixtureOf } = await server.ssrLoadModule('/src/lib/editor/testing/fixtures.ts');
  const { patchRig } = await server.ssrLoadModule('/src/lib/editor/testing/patch-scene.ts');

  const makeRig = (count) => {
    const fixtures = Array.from({ length: count }, (_, i) =>
      fixtureOf(CHANNELS[i % TYPES], { spec: `Maker@Type ${i % TYPES}` })
    );
    return { fixtures, ...patchRig(fixtures) };
  };

  const time = (label, count, run) => {
    const start = performance.now();
    run();
    const ms = performance.now() - start;
    console.log(`${label}: ${ms.toFixed(1)} ms, ${((ms * 1000) / count).toFixed(1)} µs per fixture`);
  };

  const warm = makeRig(500);
  warm.patch.autoPatch(warm.fixtures);

  const rig = makeRig(FIXTURES);
  time(`auto-patch ${FIXTURES} unpatched fixtures of ${TYPES} types`, FIXTURES, () => rig.patch.autoPatch(rig.fixtures));
  const last = rig.fixtures.at(-1).addresses[0];
  console.log(`  last fixture at ${last.universe}.${last.address}, collisions: ${rig.patch.getCollisions().length}`);
  time(`auto-patch the same ${FIXTURES} fixtures again (all patched)`, FIXTURES, () => rig.patch.autoPatch(rig.fixtures));

  const added = Array.from({ length: ADDED }, (_, i) => fixtureOf(CHANNELS[i % TYPES], { spec: `Maker@Type ${i % TYPES}` }));
  time(`patch ${ADDED} fixtures added one by one to the ${FIXTURES}`, ADDED, () => {
    for (const fixture of added) {
      rig.layer.add(fixture);
      rig.patch.onFixtureAdded(fixture);
    }
  });
} finally {
  await server.close();
}
