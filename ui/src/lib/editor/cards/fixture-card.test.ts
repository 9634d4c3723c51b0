import { describe, expect, it, vi } from 'vitest';
import { hexToXyY } from '../scene-model';
import { fixtureOf, makeFixture } from '../testing/fixtures';
import { patchRig } from '../testing/patch-scene';
import { readCommonValues, writeCommonValues } from './common-values';
import { readFixtureCardValues, saveFixtureFields, saveFixturePatch } from './fixture-card';

const toasts = () => ({ info: vi.fn(), error: vi.fn() });
const labels = (history: { undoStack: { label: string }[] }) => history.undoStack.map((command) => command.label);

describe('fixture card values', () => {
  it('a fixture without colour saved untouched keeps none; a picked colour is stored as xyY; empty texts unset their fields', () => {
    const fixture = makeFixture({ spec: 'M@T.gdtf', id: 101 });
    fixture.focus = 'f-1';
    const values = readFixtureCardValues(fixture);
    expect(values).toMatchObject({ colour: '#ffffff', universe: 1, address: 0, fixtureId: 101, focus: 'f-1', multipatch: '' });
    saveFixtureFields(fixture, { ...values, focus: '' });
    expect([fixture.color, fixture.focus, fixture.multipatch]).toEqual([undefined, undefined, undefined]);
    saveFixtureFields(fixture, { ...values, colour: '#808080' });
    expect(fixture.color).toEqual(hexToXyY('#808080'));
  });

  it('an untouched colour keeps its exact xyY', () => {
    const fixture = makeFixture();
    fixture.color = { x: 0.2, y: 0.3, Y: 0.4 };
    saveFixtureFields(fixture, readFixtureCardValues(fixture));
    expect(fixture.color).toEqual({ x: 0.2, y: 0.3, Y: 0.4 });
  });

  it('emptying Fixture ID and Unit Number leaves them unset and the ID text empty', () => {
    const fixture = makeFixture({ id: 205 });
    fixture.unitNumber = 5;
    saveFixtureFields(fixture, { ...readFixtureCardValues(fixture), fixtureId: null, unitNumber: null });
    expect([fixture.fixtureIDNumeric, fixture.fixtureID, fixture.unitNumber]).toEqual([undefined, '', undefined]);
  });

  it('an unchanged Fixture ID leaves the coupled ID text alone', () => {
    const fixture = makeFixture();
    fixture.setFixtureID('A-7', 7);
    saveFixtureFields(fixture, readFixtureCardValues(fixture));
    expect([fixture.fixtureID, fixture.fixtureIDNumeric]).toEqual(['A-7', 7]);
  });

  it('common values: unset custom IDs stay unset, an empty Function unsets it', () => {
    const fixture = makeFixture({ name: 'Spot 1' });
    fixture.function = 'Key';
    const values = readCommonValues(fixture, { ids: true, objectFunction: true });
    expect(values).toEqual({ name: 'Spot 1', castShadow: true, customIdType: 0, customId: 0, objectFunction: 'Key' });
    writeCommonValues(fixture, { ...values, objectFunction: '', castShadow: false });
    expect([fixture.function, fixture.castShadow, fixture.customId, fixture.customIdType]).toEqual([undefined, false, undefined, undefined]);
    writeCommonValues(fixture, { ...values, customId: 7 });
    expect([fixture.customId, fixture.customIdType]).toEqual([7, undefined]);
  });
});

describe('fixture card patch', () => {
  it('a 16-channel footprint asked at U1.510 lands where the patch manager puts it, with a toast', () => {
    const fixture = fixtureOf(16);
    const { patch, history } = patchRig([fixture]);
    const shown = toasts();
    saveFixturePatch(fixture, { universe: 1, address: 510 }, patch, shown);
    expect(fixture.addresses).toEqual([{ break: 0, universe: 2, address: 1 }]);
    expect(shown.info).toHaveBeenCalledWith("Footprint didn't fit at U1.510 — moved to U2.1.");
    expect(labels(history)).toEqual(['Set address 2.1']);
  });

  it('saving an untouched patch twice adds no undo step, patched or not', () => {
    const patched = fixtureOf(4, { at: [2, 5] });
    const loose = fixtureOf(4);
    const { patch, history } = patchRig([patched, loose]);
    for (let k = 0; k < 2; k++) {
      saveFixturePatch(patched, readFixtureCardValues(patched), patch, toasts());
      saveFixturePatch(loose, readFixtureCardValues(loose), patch, toasts());
    }
    expect(labels(history)).toEqual([]);
    expect([patched.addresses, loose.addresses]).toEqual([[{ break: 0, universe: 2, address: 5 }], []]);
  });

  it('address 0 clears the patch through one undoable step', () => {
    const fixture = fixtureOf(4, { at: [1, 1] });
    const { patch, history } = patchRig([fixture]);
    saveFixturePatch(fixture, { universe: 3, address: 0 }, patch, toasts());
    expect(fixture.addresses).toEqual([]);
    expect(labels(history)).toEqual(['Clear addresses (1 fixtures)']);
  });

  it('reports an overlap by fixture ID, falling back to the name', () => {
    const other = fixtureOf(8, { at: [1, 1], name: 'Wash 3' });
    const fixture = fixtureOf(8, { id: 101 });
    const { patch } = patchRig([other, fixture]);
    const shown = toasts();
    saveFixturePatch(fixture, { universe: 1, address: 4 }, patch, shown);
    expect(shown.error).toHaveBeenCalledWith('Patch overlap at U1.4 — 101 conflicts with Wash 3.');
  });

  it('without a patch manager the field values are written, truncated and limited', () => {
    const fixture = makeFixture();
    saveFixturePatch(fixture, { universe: 2.9, address: 700 }, null);
    expect(fixture.addresses).toEqual([{ break: 0, universe: 2, address: 512 }]);
    saveFixturePatch(fixture, { universe: Number.NaN, address: -3 }, null);
    expect(fixture.addresses).toEqual([]);
  });
});
