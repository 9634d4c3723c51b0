import { describe, expect, it } from 'vitest';
import { jsonTextPieces } from './json-text-pieces';

const record = (n: number) => ({ id: `o${n}`, parentId: null, position: [n, 0.5, -1], userData: { note: 'a\nb "c"' } });

const values: [string, unknown][] = [
  ['an empty object', {}],
  ['an empty list', []],
  ['a plain value', 'text'],
  ['lists and objects, empty and nested', { a: [], b: {}, c: [[], [{}], [1, [2, [3]]]], d: { e: { f: { g: 1 } } } }],
  ['members JSON leaves out', { kept: 1, gone: undefined, fn: () => 1, list: [undefined, () => 1, 2], after: true }],
  ['an object of only left-out members', { only: undefined, nested: { also: undefined } }],
  ['numbers JSON cannot write', { n: [NaN, Infinity, -0, 1e21] }],
  ['dates and toJSON', { when: new Date(Date.UTC(2025, 0, 5)), own: { toJSON: (key: string) => ({ key }) }, list: [{ toJSON: () => 'x' }] }],
  ['texts with escapes and other scripts', { '日本': 'line\nbreak\ttab "quoted" \\ \u2028', emoji: '🎭' }],
  ['a show-like document', { name: 'Rig', objects: Array.from({ length: 600 }, (_, n) => record(n)), none: undefined, settings: { grid: 1 } }],
  ['a long list first and last', { objects: Array.from({ length: 513 }, (_, n) => (n % 2 ? record(n) : undefined)), tail: Array.from({ length: 300 }, (_, n) => [n]) }]
];

describe('jsonTextPieces', () => {
  it.each(values)('writes %s as JSON.stringify with two-space indentation does', (_, value) => {
    expect([...jsonTextPieces(value)].join('')).toBe(JSON.stringify(value, null, 2));
  });

  it('gives a large document out as it is built, a run of elements at a time', () => {
    const document = { name: 'Rig', objects: Array.from({ length: 5000 }, (_, n) => record(n)), gdtfFixtures: [record(1)] };
    const whole = JSON.stringify(document, null, 2);
    const pieces = [...jsonTextPieces(document)];
    expect(pieces.join('')).toBe(whole);
    expect(Math.max(...pieces.map((piece) => piece.length))).toBeLessThan(whole.length / 10);
  });
});
