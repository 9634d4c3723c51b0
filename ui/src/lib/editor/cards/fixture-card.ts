// The fixture card's copy of a fixture and its save, the patch last.
import { notifications } from '$lib/services/notifications.svelte';
import type { PatchManager } from '../managers/patch-manager';
import { CHANNELS_PER_UNIVERSE } from '../patch/dmx';
import { hexToXyY, xyYToHex, type MVRFixture } from '../scene-model';
import { findFixtureTypeModel, modeNamesOf } from '../scene-model/fixture-type-model';
import { editedKeys, sameValue } from './common-values';

export interface FixtureCardValues {
  fixtureId: number | null | undefined;
  unitNumber: number | null | undefined;
  gdtfSpec: string;
  gdtfMode: string;
  universe: number | null | undefined;
  address: number | null | undefined;
  invertPan: boolean;
  invertTilt: boolean;
  colour: string;
  multipatch: string;
  focus: string;
}

export interface PatchToasts {
  info(message: string): void;
  error(message: string): void;
}

export function readFixtureCardValues(fixture: MVRFixture): FixtureCardValues {
  const patch = fixture.addresses[0];
  return {
    fixtureId: fixture.fixtureIDNumeric,
    unitNumber: fixture.unitNumber,
    gdtfSpec: fixture.gdtfSpec ?? '',
    gdtfMode: fixture.gdtfMode ?? '',
    universe: patch ? patch.universe : 1,
    address: patch ? patch.address : 0,
    invertPan: fixture.dmxInvertPan ?? false,
    invertTilt: fixture.dmxInvertTilt ?? false,
    colour: fixture.color ? xyYToHex(fixture.color) : '#ffffff',
    multipatch: fixture.multipatch ?? '',
    focus: fixture.focus ?? ''
  };
}

// The names of the fixture type's modes; the editor keeps them on the fixture-type model object.
export function fixtureModeNames(fixture: MVRFixture): string[] {
  const data = (findFixtureTypeModel(fixture)?.userData ?? fixture.userData).fixtureData as { modes?: unknown } | undefined;
  return modeNamesOf(data?.modes);
}

const unsetNumber = (value: number | null | undefined): number | undefined =>
  typeof value === 'number' && Number.isFinite(value) ? value : undefined;

const unsetText = (text: string): string | undefined => (text === '' ? undefined : text);

export function patchTarget(values: Pick<FixtureCardValues, 'universe' | 'address'>): { universe: number; address: number } {
  const universe = Number.isFinite(values.universe) ? Math.max(1, Math.trunc(values.universe as number)) : 1;
  const address = Number.isFinite(values.address)
    ? Math.min(CHANNELS_PER_UNIVERSE, Math.max(0, Math.trunc(values.address as number)))
    : 0;
  return { universe, address };
}

// Writes what the user changed of everything but the patch, the name, the shadow flag, the
// custom IDs and the function (which the common card values carry): an untouched colour keeps
// its xyY, a fixture without colour keeps none.
export function saveFixtureFields(fixture: MVRFixture, values: FixtureCardValues): void {
  const edited = editedKeys(values, readFixtureCardValues(fixture));
  if (edited.has('fixtureId')) fixture.fixtureIDNumeric = unsetNumber(values.fixtureId);
  if (edited.has('unitNumber')) fixture.unitNumber = unsetNumber(values.unitNumber);
  if (edited.has('gdtfSpec')) fixture.gdtfSpec = values.gdtfSpec;
  if (edited.has('gdtfMode')) fixture.gdtfMode = values.gdtfMode;
  if (edited.has('invertPan')) fixture.dmxInvertPan = values.invertPan;
  if (edited.has('invertTilt')) fixture.dmxInvertTilt = values.invertTilt;
  if (edited.has('colour')) fixture.color = hexToXyY(values.colour);
  if (edited.has('multipatch')) fixture.multipatch = unsetText(values.multipatch);
  if (edited.has('focus')) fixture.focus = unsetText(values.focus);
}

const label = (fixture: MVRFixture | undefined): string | undefined => fixture?.fixtureID || fixture?.name || undefined;

// Through the patch manager when there is one; reports a moved footprint and overlaps.
// An untouched patch writes nothing, so it adds no undo step.
export function saveFixturePatch(
  fixture: MVRFixture,
  values: Pick<FixtureCardValues, 'universe' | 'address'>,
  patch: PatchManager | null,
  toasts: PatchToasts = notifications
): void {
  const shown = readFixtureCardValues(fixture);
  if (sameValue(values.universe, shown.universe) && sameValue(values.address, shown.address)) return;
  const { universe, address } = patchTarget(values);
  if (!patch) {
    fixture.addresses = address > 0 ? [{ break: 0, universe, address }] : [];
    return;
  }
  if (address === 0) {
    patch.clearAddresses([fixture]);
    return;
  }
  const placed = patch.setAddress(fixture, universe, address);
  if (placed.universe !== universe || placed.address !== address) {
    toasts.info(
      `Footprint didn't fit at U${universe}.${address} — moved to U${placed.universe}.${placed.address}.`
    );
  }
  const collisions = patch.getCollisionsForFixture(fixture);
  if (collisions.length === 0) return;
  const other = collisions.flatMap((collision) => collision.fixtures).find((candidate) => candidate !== fixture);
  const first = fixture.addresses[0];
  toasts.error(
    `Patch overlap at U${first.universe}.${first.address} — ${label(fixture) ?? ''} conflicts with ${label(other) ?? 'another fixture'}.`
  );
}
