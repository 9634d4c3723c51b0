import { describe, expect, it, vi } from 'vitest';
import type { GdtfDocumentNode, SimplifiedGdtfDocument } from './document';
import { buildFixtureModel, describesFixtureType, getModeGeometryRoot } from './fixture-model';
import { MAX_EXPANDED_NODES, type GDTFGeometryNode } from './geometry-tree';
import { extractMatrix } from './matrix';
import { getDMXModes } from '../gdtf-modes';
import { GDTFParserService } from '../gdtf-parser';

const at = (x: number, y: number, z: number) => `{1,0,0,${x}}{0,1,0,${y}}{0,0,1,${z}}{0,0,0,1}`;

function documentOf(geometries: GdtfDocumentNode[], modes: { name?: string; geometry?: string; channelCount?: number }[] = []) {
  return { fixtureType: { name: 'Spot', geometries: { geometries }, dmxModes: { dmxModes: modes } } } as SimplifiedGdtfDocument;
}

const ref = (geometry: string, name = '') => ({ name, geometry, position: at(0, 0, 0) });

// Depth of nested wrappers: each expanded reference adds a wrapper and the referenced node.
function referenceDepth(node: GDTFGeometryNode): number {
  const wrapper = node.children.find((child) => child.children.length === 1 && !child.model);
  return wrapper ? 1 + referenceDepth(wrapper.children[0]) : 0;
}

describe('extractMatrix', () => {
  it.each([
    ['{1,0,0,0.5}{0,1,0,0}{0,0,1,2}{9,9,9,9}', [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5, 0, 2, 1]],
    ['{0,-1,0,1}{1,0,0,2}{0,0,1,3}{0,0,0,1}', [0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1]],
    [[[1, 0, 0, 4], [0, 1, 0, 5], [0, 0, 1, 6], [7, 7, 7, 7]], [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1]],
    ['{1,0,0,0}{0,1,0,0}{0,0,1,0}', null],
    ['{1,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1}', null],
    ['{1,0,0,x}{0,1,0,0}{0,0,1,0}{0,0,0,1}', null],
    [[[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0]], null],
    ['', null],
    [null, null]
  ])('%j', (position, expected) => {
    expect(extractMatrix(position as string)).toEqual(expected);
  });
});

describe('buildFixtureModel roots', () => {
  const a = { name: 'A', position: at(0, 0, 0) };
  const b = { name: 'B', position: at(0, 0, 0) };
  it.each([
    ['the first mode names a root', [a, b], [{ name: 'M', geometry: 'B' }], 'B'],
    ['the first mode names a nested geometry', [{ ...a, geometries: [{ name: 'Inner' }] }, b], [{ name: 'M', geometry: 'Inner' }], 'A'],
    ['the first mode names nothing', [a, b], [{ name: 'M', geometry: '' }], 'A'],
    ['no modes', [a, b], [], 'A'],
    ['no geometry at all', [], [{ name: 'M', geometry: 'A' }], 'Root']
  ])('%s', (_, geometries, modes, expected) => {
    const model = buildFixtureModel(documentOf(geometries, modes));
    expect(model.geometries.name).toBe(expected);
    if (geometries.length === 0) expect(model.geometries).toMatchObject({ children: [], geometryType: 'Geometry' });
  });

  it('answers the root of a named mode, else the default root', () => {
    const model = buildFixtureModel(documentOf([a, b], [{ name: 'Std', geometry: 'A' }, { name: 'Ext', geometry: 'B' }, { name: 'Odd', geometry: 'Nope' }]));
    expect(['Ext', 'Std', 'Odd', 'Missing', undefined].map((mode) => getModeGeometryRoot(model, mode).name)).toEqual(['B', 'A', 'A', 'A', 'A']);
  });

  it('finds a blank-named mode by the name the editor gives it', () => {
    const model = buildFixtureModel(documentOf([a, b], [{ name: 'Std', geometry: 'A' }, { name: ' ', geometry: 'B' }]));
    expect(getModeGeometryRoot(model, 'Mode 2').name).toBe('B');
  });

  it('places nodes by their matrix and attaches models by name', () => {
    const model = buildFixtureModel({
      fixtureType: {
        models: { models: [{ name: 'Body', file: 'body', primitiveType: '', length: 1, width: 1, height: 1 }] },
        geometries: { geometries: [{ name: 'Base', model: 'Body', position: at(0.1, 0.2, 0.3), axes: [{ name: 'Yoke', model: 'Lens' }] }] }
      }
    });
    const [base] = model.roots;
    expect(base.model?.name).toBe('Body');
    expect(base.matrix?.slice(12)).toEqual([0.1, 0.2, 0.3, 1]);
    expect(base.position).toEqual([0, 0, 0]);
    const [yoke] = base.children;
    expect([yoke.name, yoke.geometryType, yoke.model, yoke.matrix]).toEqual(['Yoke', 'Axis', undefined, undefined]);
  });
});

describe('describesFixtureType', () => {
  it.each([
    ['a description without a fixture type', { dataVersion: '1.2' }, false],
    ['an empty fixture type', { fixtureType: {} }, false],
    ['a named type alone', { fixtureType: { name: 'Spot' } }, true],
    ['a type with a mode alone', { fixtureType: { dmxModes: { dmxModes: [{ name: 'Basic' }] } } }, true]
  ])('%s: %s', (_, document, describes) => {
    expect(describesFixtureType(buildFixtureModel(document as SimplifiedGdtfDocument))).toBe(describes);
  });
});

describe('geometry references', () => {
  it('expands a later geometry of the same name, wrapped under the reference name', () => {
    const model = buildFixtureModel(
      documentOf([
        { name: 'Main', geometryReferences: [ref('Pixel', 'Pixel 1'), ref('Pixel')] },
        { name: 'Pixel', type: 'Beam' },
        { name: 'Pixel', type: 'Geometry', beams: [{ name: 'Beam', type: 'Beam' }] }
      ])
    );
    expect(model.roots.map((root) => root.name)).toEqual(['Main', 'Pixel', 'Pixel']);
    const wrappers = model.roots[0].children;
    expect(wrappers.map((w) => [w.name, w.geometryType, w.children[0].children[0]?.name])).toEqual([
      ['Pixel 1', 'Geometry', 'Beam'],
      ['Pixel', 'Geometry', 'Beam']
    ]);
  });

  it('follows A → B → A once and drops the reference that closes the cycle', () => {
    const model = buildFixtureModel(documentOf([{ name: 'A', geometryReferences: [ref('B')] }, { name: 'B', geometryReferences: [ref('A')] }]));
    const [fromA] = model.roots;
    const b = fromA.children[0].children[0];
    const a = b.children[0].children[0];
    expect([b.name, a.name, a.children]).toEqual(['B', 'A', []]);
  });

  it('keeps 32 of 40 nested references', () => {
    const chain = Array.from({ length: 41 }, (_, i) => ({ name: `G${i}`, geometryReferences: i < 40 ? [ref(`G${i + 1}`)] : [] }));
    expect(referenceDepth(buildFixtureModel(documentOf(chain)).roots[0])).toBe(32);
  });

  it('cuts references that fan out past the node budget into placeholders', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const fanOut = Array.from({ length: 30 }, (_, i) => ({
      name: `L${i}`,
      geometryReferences: i < 29 ? [ref(`L${i + 1}`), ref(`L${i + 1}`), ref(`L${i + 1}`)] : []
    }));
    const root = buildFixtureModel(documentOf(fanOut)).roots[0];
    const count = GDTFParserService.countGeometries(root);
    let truncated = 0;
    const visit = (node: GDTFGeometryNode): void => {
      if (node.truncated) truncated += 1;
      node.children.forEach(visit);
    };
    visit(root);
    expect(count).toBeLessThan(MAX_EXPANDED_NODES + 100);
    expect(truncated).toBeGreaterThan(0);
    expect(warn).toHaveBeenCalledOnce();
    warn.mockRestore();
  });
});

describe('coordinate system', () => {
  // GDTF is Z-up by definition; a guess from the translations once called this "y-up".
  it('is z-up whatever the parts are moved along', () => {
    const alongY = [{ name: 'A', position: at(0, 0.31, 0), geometries: [{ name: 'B', position: at(0, 0, -0.3) }] }];
    expect(buildFixtureModel(documentOf(alongY as GdtfDocumentNode[])).coordinateSystem).toBe('z-up');
  });
});

describe('modes and physical summary', () => {
  it('names blank modes by their position', () => {
    const model = buildFixtureModel(documentOf([], [{ name: '', channelCount: 12 }, { name: 'Extended' }, { name: '  ', channelCount: 3 }]));
    expect(getDMXModes(model)).toEqual([
      { name: 'Mode 1', channels: 12 },
      { name: 'Extended', channels: 0 },
      { name: 'Mode 3', channels: 3 }
    ]);
    expect(GDTFParserService.getDMXModeNames(model)).toEqual(['Mode 1', 'Extended', 'Mode 3']);
  });

  it('reads power and power factor from different wiring objects', () => {
    const model = buildFixtureModel({
      fixtureType: {
        geometries: {
          geometries: [
            { name: 'Base', wiringObjects: [{ cosPhi: 0.9, electricalPayLoad: null }], axes: [{ name: 'Yoke', wiringObjects: [{ electricalPayLoad: 450 }] }] }
          ]
        },
        physicalDescriptions: { properties: { weight: 21.5, legHeight: { value: 0.2 } }, connectors: [{ name: 'PowerCon' }, { Name: 'XLR5' }, { name: '' }] }
      }
    });
    expect(model.physical).toEqual({ weight: 21.5, legHeight: 0.2, power: 450, powerFactor: 0.9, connectors: ['PowerCon', 'XLR5'] });
    expect(buildFixtureModel(documentOf([])).physical).toBeNull();
  });
});

describe('tree dump', () => {
  it('indents children by four blanks per level', () => {
    const model = buildFixtureModel({
      fixtureType: {
        models: { models: [{ name: 'Body', file: 'body', primitiveType: '', length: 1, width: 1, height: 1 }] },
        geometries: { geometries: [{ name: 'Base', model: 'Body', position: at(0, 0, 1), axes: [{ name: 'Yoke', beams: [{ name: 'Beam', type: 'Beam' }] }] }] }
      }
    });
    expect(GDTFParserService.buildGeometryTree(model.geometries).split('\n')).toEqual([
      'Base (Geometry) → Model: Body',
      '  Position: [0, 0, 0]',
      '  Rotation: [0, 0, 0]',
      '  Children:',
      '    Yoke (Axis)',
      '      Position: [0, 0, 0]',
      '      Rotation: [0, 0, 0]',
      '      Children:',
      '        Beam (Beam)',
      '          Position: [0, 0, 0]',
      '          Rotation: [0, 0, 0]'
    ]);
    expect(GDTFParserService.createFixtureSummary(model)).toMatchObject({ modelCount: 1, geometryCount: 3, beamCount: 1, axisCount: 1 });
  });
});
