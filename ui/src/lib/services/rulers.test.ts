import { BufferAttribute, Group, LineSegments, Sprite, Vector3 } from 'three';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  buildRuler,
  dominantRulerAxis,
  formatRulerTickLabel,
  isRulerGeometryGroup,
  isValidRulerSpec,
  majorTickPositions,
  minorTickPositions,
  rebuildRulerGeometry,
  rulerEndpointsFromSpec,
  rulerOriginOptions,
  rulerSpecFromRecord,
  type RulerSpec
} from './rulers';

const drawn: string[] = [];

beforeEach(() => {
  drawn.length = 0;
  const context = { fillRect: () => {}, fillText: (text: string) => drawn.push(text) };
  vi.stubGlobal('document', { createElement: () => ({ getContext: () => context }) });
});

afterEach(() => vi.unstubAllGlobals());

const spec = (fields: Partial<RulerSpec> = {}): RulerSpec => ({
  distance: 5,
  majorTickSpacing: 1,
  minorTickSpacing: 0,
  axis: 'x',
  origin: 'left',
  ...fields
});

const labels = (group: Group) =>
  group.children.filter((child): child is Sprite => child.name === 'RulerTickLabel');

const round = (values: number[]) => values.map((v) => Math.round(v * 1e6) / 1e6);

function tickSegments(group: Group): number {
  const ticks = group.getObjectByName('RulerTicks') as LineSegments;
  return (ticks.geometry.getAttribute('position') as BufferAttribute).count / 2;
}

describe('ruler values', () => {
  it.each([
    [spec(), true],
    [spec({ distance: 0 }), false],
    [spec({ majorTickSpacing: Number.NaN }), false],
    [spec({ minorTickSpacing: -0.1 }), false],
    [spec({ minorTickSpacing: 2 }), false],
    [spec({ minorTickSpacing: 1 }), true],
    [spec({ minorTickSpacing: null }), false]
  ])('validates %o as %s', (candidate, valid) => {
    expect(isValidRulerSpec(candidate)).toBe(valid);
  });

  it('offers the zero sides of each axis', () => {
    expect(rulerOriginOptions('x').map((o) => o.value)).toEqual(['left', 'center', 'right']);
    expect(rulerOriginOptions('y').map((o) => o.label)).toEqual(['Down', 'Center', 'Up']);
    expect(rulerOriginOptions('w').map((o) => o.value)).toEqual(['front', 'center', 'back']);
  });

  it.each([
    ['x', 'left', [0, 0, 0], [5, 0, 0], 'xz', 0],
    ['x', 'center', [-2.5, 0, 0], [2.5, 0, 0], 'xz', -2.5],
    ['x', 'right', [0, 0, 0], [-5, 0, 0], 'xz', 0],
    ['y', 'up', [0, 0, 0], [0, -5, 0], 'xy', 0],
    ['z', 'front', [0, 0, 0], [0, 0, 5], 'xz', 0]
  ] as const)('puts a %s ruler with origin %s from %o to %o', (axis, origin, start, end, plane, offset) => {
    const ends = rulerEndpointsFromSpec(spec({ axis, origin }), 5);
    expect([ends.startVec.toArray(), ends.endVec.toArray(), ends.plane, ends.labelOffset]).toEqual([start, end, plane, offset]);
  });

  it('takes ties of the dominant axis to y, then z', () => {
    const o = new Vector3();
    expect(dominantRulerAxis(o, new Vector3(1, 1, 1))).toBe('y');
    expect(dominantRulerAxis(o, new Vector3(1, 0, 1))).toBe('z');
    expect(dominantRulerAxis(o, new Vector3(-3, 1, 2))).toBe('x');
  });

  it('fills a short record with defaults', () => {
    expect(rulerSpecFromRecord(undefined)).toEqual({ distance: 5, majorTickSpacing: 1, minorTickSpacing: 0, axis: 'y', origin: 'down' });
    expect(rulerSpecFromRecord({ startPoint: [0, 0, 0], endPoint: [0, 0, -3], tickSpacing: 0.5 })).toEqual({
      distance: 3,
      majorTickSpacing: 0.5,
      minorTickSpacing: 0,
      axis: 'z',
      origin: 'front'
    });
    expect(rulerSpecFromRecord({ length: 4, axis: 'x', labelOffset: -2, minorTickSpacing: null })).toMatchObject({
      distance: 4,
      minorTickSpacing: 0,
      origin: 'center'
    });
  });
});

describe('ruler ticks', () => {
  it('labels a 5 m left ruler from 0m to 5m on the +z side', () => {
    const { startVec, endVec } = rulerEndpointsFromSpec(spec(), 5);
    const group = buildRuler(startVec, endVec, 'xz', 1, 0, 0);
    const sprites = labels(group);
    expect(drawn).toEqual(['0m', '1m', '2m', '3m', '4m', '5m']);
    expect(round(sprites.map((s) => s.position.z))).toEqual(Array(6).fill(0.23));
    expect(sprites[5].position.x).toBe(5);
    expect(group.children.at(-1)!.name).toBe('RulerTicks');
  });

  it('puts the ticks of a centred ruler on whole values only', () => {
    expect(majorTickPositions(5, 1, -2.5)).toEqual([
      { distance: 0.5, value: -2 },
      { distance: 1.5, value: -1 },
      { distance: 2.5, value: 0 },
      { distance: 3.5, value: 1 },
      { distance: 4.5, value: 2 }
    ]);
  });

  it.each([
    [0.5, 1, ['0.0m', '0.5m', '1.0m']],
    [0.25, 1, ['0.0m', '0.3m', '0.5m', '0.8m', '1.0m']],
    [0.05, 0.1, ['0.00m', '0.05m', '0.10m']]
  ])('writes labels of spacing %s with its decimals', (spacing, length, expected) => {
    expect(majorTickPositions(length, spacing, 0).map((t) => formatRulerTickLabel(t.value, spacing))).toEqual(expected);
  });

  it('leaves out minor ticks that fall on a major tick', () => {
    expect(minorTickPositions(1, 0.1, 1, 0)).toHaveLength(9);
    expect(round(minorTickPositions(3, 0.3, 1, 0))).toEqual([0.3, 0.6, 1.2, 1.5, 1.8, 2.4, 2.7]);
    const group = buildRuler(new Vector3(), new Vector3(3, 0, 0), 'xz', 1, 0.3, 0);
    expect(tickSegments(group)).toBe(7 + 4);
  });

  it('ticks a y ruler on the -x side when it runs downwards', () => {
    const group = buildRuler(new Vector3(), new Vector3(0, -2, 0), 'xy', 1);
    expect(round(labels(group).map((s) => s.position.x))).toEqual([-0.23, -0.23, -0.23]);
  });

  it('draws nothing between two points closer than 0.1 mm', () => {
    expect(buildRuler(new Vector3(), new Vector3(0.00005, 0, 0)).children).toEqual([]);
  });

  it('rebuilds a ruler from new values, keeping other record fields', () => {
    const ruler = new Group();
    ruler.userData.kalverin = { isRuler: true, note: 'kept' };
    ruler.add(buildRuler(new Vector3(), new Vector3(1, 0, 0)));
    rebuildRulerGeometry(ruler, spec({ distance: 0, axis: 'z', origin: 'center', minorTickSpacing: 0.1 }));
    expect(ruler.children.filter(isRulerGeometryGroup)).toHaveLength(1);
    expect(ruler.userData.kalverin).toEqual({
      isRuler: true,
      note: 'kept',
      plane: 'xz',
      startPoint: [0, 0, -0.005],
      endPoint: [0, 0, 0.005],
      length: 0.01,
      tickSpacing: 1,
      minorTickSpacing: 0.1,
      axis: 'z',
      origin: 'center',
      labelOffset: -0.005
    });
  });
});
