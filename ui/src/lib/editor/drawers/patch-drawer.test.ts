import { describe, expect, it, vi } from 'vitest';
import { fixtureOf } from '../testing/fixtures';
import { patchRig } from '../testing/patch-scene';
import {
  applyAddressText,
  cellOpacity,
  conflictBanner,
  conflictingChannels,
  conflictingFixtures,
  fixtureTypeHue,
  hoverStatus,
  parseAddressInput,
  patchRows,
  removeUniverse,
  universeTabs
} from './patch-drawer';

const toasts = () => ({ info: vi.fn(), error: vi.fn() });

describe('patch drawer', () => {
  it.each([
    ['U2.45', { universe: 2, address: 45 }],
    ['u2.045', { universe: 2, address: 45 }],
    ['45', { universe: 3, address: 45 }],
    [' 2/45 ', { universe: 2, address: 45 }],
    ['0', { universe: 3, address: 1 }],
    ['3.600', { universe: 3, address: 512 }],
    ['0.7', { universe: 1, address: 7 }],
    ['12abc', { universe: 3, address: 12 }],
    ['abc', null],
    ['2.x', null],
    ['U', null],
    ['', null]
  ])('reads %j typed on tab U3 as %j', (text, expected) => {
    expect(parseAddressInput(text, 3)).toEqual(expected);
  });

  it('moves a fixture to the typed address, and changes nothing for text that is no address', () => {
    const fixture = fixtureOf(16, { at: [1, 1] });
    const { patch, history } = patchRig([fixture]);
    const said = toasts();
    applyAddressText(fixture, 'U2.45', 1, patch, said);
    expect(fixture.addresses[0]).toMatchObject({ universe: 2, address: 45 });
    applyAddressText(fixture, 'abc', 1, patch, said);
    applyAddressText(fixture, '2.45', 1, patch, said);
    expect(history.undoStack).toHaveLength(1);
    expect(said.info).not.toHaveBeenCalled();
  });

  it('says where a footprint that does not fit went, and names the fixture it overlaps', () => {
    const [mover, other] = [fixtureOf(16, { at: [1, 1] }), fixtureOf(16, { at: [3, 100], id: 7 })];
    const { patch } = patchRig([mover, other]);
    const said = toasts();
    applyAddressText(mover, '1.505', 1, patch, said);
    expect(said.info).toHaveBeenCalledWith("Footprint didn't fit at U1.505 — moved to U2.1.");
    applyAddressText(mover, '3.110', 1, patch, said);
    expect(mover.addresses[0]).toMatchObject({ universe: 3, address: 110 });
    expect(said.error).toHaveBeenCalledWith('Patch overlap at U3.110 — kept; conflicts with 7.');
  });

  it('lists the fixtures of a universe by address, with the conflicts of every universe', () => {
    const [a, b, c] = [fixtureOf(10, { at: [2, 20] }), fixtureOf(10, { at: [2, 5] }), fixtureOf(4, { at: [12, 1] })];
    const { patch } = patchRig([a, b, c]);
    const usages = patch.getUniverses();
    expect(universeTabs(8, usages)).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 12]);
    const rows = patchRows(usages.find((usage) => usage.universe === 2), patch);
    expect(rows.map(({ start, footprint, end }) => [start, footprint, end])).toEqual([[5, 10, 14], [20, 10, 29]]);
    expect(patchRows(undefined, patch)).toEqual([]);

    b.addresses = [{ break: 0, universe: 2, address: 15 }];
    const collisions = patch.getCollisions();
    expect([...conflictingChannels(collisions, 2)]).toEqual([20, 21, 22, 23, 24]);
    expect(conflictingChannels(collisions, 1).size).toBe(0);
    expect(conflictingFixtures(collisions)).toEqual(new Set([b, a]));
    expect(conflictBanner(2)).toBe('2 fixtures in address conflict. ');
    expect(conflictBanner(1)).toBe('1 fixture in address conflict. ');
  });

  it('draws selected and conflicting cells opaque, other fixtures at 0.75 and free cells at 0.08', () => {
    expect([cellOpacity(true, false, true), cellOpacity(true, true, false), cellOpacity(true, false, false), cellOpacity(false, false, false)]).toEqual([
      1, 1, 0.75, 0.08
    ]);
  });

  it('hashes the fixture type to a hue', () => {
    // "ab": (97 × 31 + 98) = 3105 → 225; "unknown" stands for no spec
    expect(fixtureTypeHue('ab')).toBe('hsl(225, 60%, 55%)');
    expect(fixtureTypeHue(undefined)).toBe(fixtureTypeHue('unknown'));
    expect(fixtureTypeHue('Maker@A Long Fixture Type Name')).toMatch(/^hsl\((\d|[1-9]\d|[1-2]\d\d|3[0-5]\d), 60%, 55%\)$/);
  });

  it('shows the hovered channel with its fixture or as free', () => {
    const fixture = fixtureOf(16, { id: 101 });
    expect(hoverStatus(1, 1, fixture, 16)).toBe('ch 1.001 → 101 (16 ch)');
    fixture.setFixtureID('', undefined);
    expect(hoverStatus(2, 45, fixture, 16)).toBe('ch 2.045 → Spot (16 ch)');
    expect(hoverStatus(1, 7, undefined, 0)).toBe('ch 1.007 (free)');
  });

  it('removes only the highest empty universe', () => {
    expect(removeUniverse(8, 8, true)).toEqual({ count: 7, current: 7 });
    expect(removeUniverse(8, 3, true)).toBeNull();
    expect(removeUniverse(1, 1, true)).toBeNull();
    expect(removeUniverse(8, 8, false)).toEqual({ warning: 'Universe U8 not empty — clear it first.' });
  });
});
