import { describe, expect, it } from 'vitest';
import { SceneSettings } from '../show-document/records/scene-settings';
import type { MVRFixture } from '../scene-model';
import { fixtureOf, makeFixture } from '../testing/fixtures';
import { patchRig } from '../testing/patch-scene';
import { FixtureIdNumbering, type IdScheme } from './fixture-id-numbering';

type Types = Record<string, { typeNumber: number; nextFree?: number; extraBlocks?: number[] }>;

function numberingWith(scheme: IdScheme, types: Types) {
  const settings = new SceneSettings({ patchNumbering: { scheme, types: structuredClone(types) } });
  return { numbering: new FixtureIdNumbering(settings), settings };
}

// Hands out count IDs of a type, each fixture joining the type's list as it is numbered.
function handOut(numbering: FixtureIdNumbering, spec: string, count: number, existing: MVRFixture[] = []): number[] {
  const list = [...existing];
  const handed: number[] = [];
  for (let i = 0; i < count; i++) {
    const fixture = makeFixture({ spec });
    const { numeric, id } = numbering.nextIdForType(fixture, list);
    expect(id).toBe(String(numeric));
    fixture.setFixtureID(id, numeric);
    list.push(fixture);
    handed.push(numeric);
  }
  return handed;
}

describe('fixture-ID blocks', () => {
  it.each([
    ['"XY", block 1 hands out 11 to 19, then the next free block', 'XY', { B: { typeNumber: 2 } }, 10, [11, 12, 13, 14, 15, 16, 17, 18, 19, 31]],
    ['"X0Y" with types 1 and 2 in use: the 100th ID of type 1 is 301', 'X0Y', { B: { typeNumber: 2 } }, 100, [301]],
    ['"X00Y", block 2 starts at 2001', 'X00Y', { A: { typeNumber: 2 } }, 1, [2001]]
  ] as [string, IdScheme, Types, number, number[]][])('%s', (_name, scheme, types, count, lastIds) => {
    const { numbering } = numberingWith(scheme, types);
    const handed = handOut(numbering, 'A', count);
    expect(handed.slice(-lastIds.length)).toEqual(lastIds);
  });

  it('opens overflow blocks past every block any type owns, and remembers them', () => {
    const { numbering } = numberingWith('XY', { A: { typeNumber: 1 }, B: { typeNumber: 2 }, C: { typeNumber: 4 } });
    const handed = handOut(numbering, 'A', 19);
    expect(handed.slice(8, 11)).toEqual([19, 31, 32]);
    expect(handed.at(-1)).toBe(51);
    expect(numbering.getEntry('A')).toEqual({ typeNumber: 1, extraBlocks: [3, 5], nextFree: 52 });
  });

  it('a new type takes the smallest block no type owns; "unknown" stands for an empty spec', () => {
    const { numbering } = numberingWith('X0Y', { A: { typeNumber: 1, extraBlocks: [2] }, B: { typeNumber: 4 } });
    expect(numbering.typeKey(makeFixture({ spec: '' }))).toBe('unknown');
    expect(numbering.getOrAssignEntry('unknown')).toEqual({ typeNumber: 3 });
    expect(numbering.getOrAssignEntry('C')).toEqual({ typeNumber: 5 });
  });

  it('skips IDs already taken, never fills gaps below the next ID, and derives anew after a reset', () => {
    const { numbering } = numberingWith('X0Y', { A: { typeNumber: 1 } });
    const taken = [101, 102, 104, 150].map((id) => makeFixture({ spec: 'A', id }));
    expect(numbering.peekNextId('A', taken)).toBe(151);
    expect(handOut(numbering, 'A', 2, [taken[0], taken[1], taken[2]])).toEqual([105, 106]);
    expect(numbering.peekNextId('A', [])).toBe(107);
    expect(numbering.setTypeNumber('A', 1)).toEqual({ ok: true });
    expect(numbering.peekNextId('A', [taken[0]])).toBe(102);
    expect(numbering.peekNextId('B', taken)).toBeNull();
  });

  it.each([
    [0, 'Type number must be a positive integer'],
    [1.5, 'Type number must be a positive integer'],
    [-3, 'Type number must be a positive integer'],
    [2, 'Block 2 is already used by another fixture type'],
    [7, 'Block 7 is already used by another fixture type']
  ])('setTypeNumber(%s) answers "%s"', (n, reason) => {
    const { numbering } = numberingWith('X0Y', { A: { typeNumber: 1 }, B: { typeNumber: 2, extraBlocks: [7] } });
    expect(numbering.setTypeNumber('A', n)).toEqual({ ok: false, reason });
    expect(numbering.getEntry('A')).toEqual({ typeNumber: 1 });
  });

  it('setTypeNumber takes a free block, forgets the progress and keeps the IDs', () => {
    const { numbering } = numberingWith('X0Y', { A: { typeNumber: 1, nextFree: 140, extraBlocks: [3] } });
    const fixture = makeFixture({ spec: 'A', id: 120 });
    expect(numbering.setTypeNumber('A', 3)).toEqual({ ok: true });
    expect(numbering.setTypeNumber('New', 5)).toEqual({ ok: true });
    expect([numbering.getEntry('A'), numbering.getEntry('New'), fixture.fixtureIDNumeric]).toEqual([{ typeNumber: 3 }, { typeNumber: 5 }, 120]);
  });

  it('switching the scheme from "X0Y" to "XY" keeps all IDs and derives next IDs under the new size', () => {
    const fixtures = [101, 102, 13].map((id) => fixtureOf(1, { id }));
    const { patch, show } = patchRig(fixtures);
    patch.numbering.getOrAssignEntry('Maker@Type');
    patch.autoPatch([fixtureOf(1)]);
    patch.setIdScheme('XY');
    expect(patch.getIdScheme()).toBe('XY');
    expect(fixtures.map((f) => f.fixtureIDNumeric)).toEqual([101, 102, 13]);
    expect(show.settings.getPatchNumbering().types['Maker@Type']).toEqual({ typeNumber: 1 });
    expect(patch.numbering.peekNextId('Maker@Type', fixtures)).toBe(14);
  });

  it('an unknown stored scheme reads as "X0Y"', () => {
    const { numbering } = numberingWith('X1Y' as IdScheme, {});
    expect([numbering.getScheme(), numbering.blockSize()]).toEqual(['X0Y', 100]);
    expect(handOut(numbering, 'A', 1)).toEqual([101]);
  });
});

describe('renumbering a type', () => {
  it('gives IDs 0, 105 and 103 the IDs 101, 102 and 103 in the order 0, 103, 105, in one undoable step', () => {
    const [zero, high, mid] = [undefined, 105, 103].map((id) => fixtureOf(1, { id }));
    const other = makeFixture({ spec: 'Other', id: 205 });
    const { patch, history } = patchRig([zero, high, mid, other]);
    patch.numbering.getOrAssignEntry('Maker@Type');
    patch.renumberType('Maker@Type');
    expect([zero, mid, high, other].map((f) => [f.fixtureID, f.fixtureIDNumeric, f.unitNumber])).toEqual([
      ['101', 101, 101],
      ['102', 102, 102],
      ['103', 103, 103],
      ['205', 205, 0]
    ]);
    expect(patch.numbering.getEntry('Maker@Type')?.nextFree).toBe(104);
    expect(history.undoStack.map((c) => c.label)).toEqual(['Renumber 3 fixture(s)']);
    history.undo();
    expect([zero, high, mid].map((f) => [f.fixtureID, f.fixtureIDNumeric])).toEqual([['', 0], ['105', 105], ['103', 103]]);
  });

  it('runs on into overflow blocks; a type without fixtures changes nothing', () => {
    const fixtures = Array.from({ length: 12 }, () => fixtureOf(1));
    const { patch, history } = patchRig(fixtures);
    patch.setIdScheme('XY');
    patch.setTypeNumber('Other', 2);
    patch.renumberType('Maker@Type');
    expect(fixtures.map((f) => f.fixtureIDNumeric).slice(7)).toEqual([18, 19, 31, 32, 33]);
    patch.renumberType('Nobody');
    expect(history.undoStack).toHaveLength(1);
  });
});
