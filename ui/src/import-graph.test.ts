// The import graph of src/lib, type imports included: no module comes back to itself through
// others, the services and the editor's folders import downwards only, in the order that
// src/lib/editor/README.md gives, and no service reaches the toasts. dependency-cruiser reads
// the graph. Svelte's compiler drops a component's type imports before the tool sees them, so
// components are handed to it as their scripts, in a copy of src/lib where X.svelte becomes
// X.svelte.ts (which `./X.svelte` still names).
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { cruise, type ICruiseResult, type IForbiddenRuleType, type IViolation } from 'dependency-cruiser';
import extractTSConfig from 'dependency-cruiser/config-utl/extract-ts-config';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

// Lowest first; a folder imports from its own line and the lines above it. Paths are inside src/lib.
export const LAYERS: readonly (readonly string[])[] = [
  ['editor/scene-model', 'editor/show-document/format.ts', 'editor/show-document/records'],
  ['editor/input', 'editor/commands', 'editor/patch', 'editor/render-modes', 'editor/columns', 'editor/labels'],
  ['services'],
  ['editor/managers'],
  ['editor/core'],
  ['editor/show-document'],
  [
    'editor/cards',
    'editor/context-menu',
    'editor/drawers',
    'editor/fixture-library',
    'editor/library',
    'editor/organise',
    'editor/rigging',
    'editor/table',
    'editor/technical-file',
    'editor/toolbar',
    'editor/views'
  ],
  ['editor/page']
];

// Tests and their helpers may reach anything.
const TESTS = '(\\.test\\.ts|\\.testing\\.ts)$|^lib/editor/testing/';

const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const pattern = (unit: string) => `^lib/${escape(unit)}${unit.endsWith('.ts') ? '$' : '(/|$)'}`;
const nestedIn = (unit: string, units: readonly string[]) => units.some((outer) => unit.startsWith(`${outer}/`));

function directionRules(): IForbiddenRuleType[] {
  const all = LAYERS.flat();
  return LAYERS.slice(0, -1).map((units, level) => {
    const below = LAYERS.slice(0, level + 1).flat();
    const above = LAYERS.slice(level + 1).flat();
    return {
      name: `layer-${level + 1}-imports-downwards`,
      severity: 'error',
      from: { path: units.map(pattern), pathNot: [TESTS, ...all.filter((u) => !units.includes(u) && nestedIn(u, units)).map(pattern)] },
      to: { path: above.map(pattern), pathNot: below.filter((u) => nestedIn(u, above)).map(pattern) }
    };
  });
}

// Only the page and its components raise toasts: a service hands its notices back, and reaches
// the toast store through no chain of imports.
const SERVICES_RAISE_NO_TOASTS: IForbiddenRuleType = {
  name: 'services-raise-no-toasts',
  severity: 'error',
  from: { path: pattern('services'), pathNot: TESTS },
  to: { path: pattern('services/notifications.svelte.ts'), reachable: true }
};

// A component that draws itself (a submenu's list) imports itself: recursion, not a circle.
const NO_CIRCLES: IForbiddenRuleType = { name: 'no-circular', severity: 'error', from: { path: '^(.+)$' }, to: { circular: true, pathNot: '^$1$' } };

const COMPONENT_SCRIPTS = /<script\b[^>]*>([\s\S]*?)<\/script>/g;

// The copy of src/lib that the tool reads; returns its folder.
function scriptCopy(): string {
  const root = mkdtempSync(join(tmpdir(), 'import-graph-'));
  const lib = join(root, 'lib');
  cpSync(join(import.meta.dirname, 'lib'), lib, { recursive: true });
  for (const file of readdirSync(lib, { recursive: true, encoding: 'utf8' }).filter((name) => name.endsWith('.svelte'))) {
    const script = join(lib, `${file}.ts`);
    if (existsSync(script)) throw new Error(`${file} and ${file}.ts would be one module`);
    const source = readFileSync(join(lib, file), 'utf8');
    writeFileSync(script, [...source.matchAll(COMPONENT_SCRIPTS)].map((match) => match[1]).join('\n'));
    rmSync(join(lib, file));
  }
  writeFileSync(join(root, 'tsconfig.json'), JSON.stringify({ compilerOptions: { baseUrl: '.', paths: { $lib: ['lib'], '$lib/*': ['lib/*'] } } }));
  return root;
}

// Names as they stand in src/lib.
const named = (path: string) => path.replace(/\.svelte\.ts$/, (suffix) => (existsSync(join(import.meta.dirname, path)) ? suffix : '.svelte'));
const chain = (violation: IViolation) => violation.cycle ?? violation.via;
const described = (violation: IViolation) =>
  [violation.from, ...(chain(violation)?.map((step) => step.name) ?? [violation.to])].map(named).join(' → ');

let root = '';
let graph: ICruiseResult;

beforeAll(async () => {
  root = scriptCopy();
  const tsConfigFile = join(root, 'tsconfig.json');
  const result = await cruise(
    ['lib'],
    {
      baseDir: root,
      tsPreCompilationDeps: true,
      tsConfig: { fileName: tsConfigFile },
      doNotFollow: { path: 'node_modules' },
      enhancedResolveOptions: { extensions: ['.ts', '.js'] },
      validate: true,
      ruleSet: { forbidden: [NO_CIRCLES, SERVICES_RAISE_NO_TOASTS, ...directionRules()] }
    },
    undefined,
    { tsConfig: extractTSConfig(tsConfigFile) }
  );
  graph = result.output as ICruiseResult;
}, 300_000);

afterAll(() => {
  if (root) rmSync(root, { recursive: true, force: true });
});

describe('imports of src/lib', () => {
  const violations = (rule: (name: string) => boolean) => graph.summary.violations.filter((v) => rule(v.rule.name));

  it('are all read: components, type imports and $lib paths included', () => {
    const unresolved = graph.modules.flatMap((module) =>
      module.dependencies.filter((d) => d.couldNotResolve && /^(\.|\$lib)/.test(d.module)).map((d) => `${named(module.source)}: ${d.module}`)
    );
    expect(unresolved).toEqual([]);
    const viewRow = graph.modules.find((module) => module.source === 'lib/editor/drawers/view/ViewRow.svelte.ts');
    expect(viewRow?.dependencies.find((d) => d.resolved === 'lib/editor/show-document/records/cameras.ts')?.dependencyTypes).toContain('type-only');
  });

  it('form no circle', () => {
    expect(violations((name) => name === 'no-circular').map(described)).toEqual([]);
  });

  it("run down the layers of the services and the editor's folders only", () => {
    expect(violations((name) => name.startsWith('layer-')).map((v) => `${v.rule.name}: ${described(v)}`)).toEqual([]);
  });

  it('leave the toasts to the page and its components: no service reaches them', () => {
    expect(violations((name) => name === SERVICES_RAISE_NO_TOASTS.name).map(described)).toEqual([]);
  });
});
