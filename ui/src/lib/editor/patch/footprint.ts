import type { Object3D } from 'three';
import { CHANNELS_PER_UNIVERSE } from './dmx';

type Mode = Record<string, unknown>;

function chosenMode(modes: unknown, modeName: string | undefined): Mode | null {
  if (!Array.isArray(modes) || modes.length === 0) return null;
  const named = modeName ? modes.find((mode) => (mode as Mode | null)?.name === modeName) : undefined;
  return (named ?? modes[0]) as Mode;
}

const isCount = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

function channelCount(mode: Mode | null): number {
  if (!mode || typeof mode !== 'object') return 1;
  if (isCount(mode.channels)) return mode.channels;
  if (Array.isArray(mode.channels)) return mode.channels.length;
  if (Array.isArray(mode.dmxChannels)) return mode.dmxChannels.length;
  if (isCount(mode.dmxfootprint)) return mode.dmxfootprint;
  return 1;
}

// The number of DMX channels a fixture takes: those of its chosen mode, at least 1 and at most
// what a universe holds (a larger count comes from a faulty file and is reported when its type loads).
export function getFootprint(fixture: Object3D & { gdtfMode?: string }): number {
  const model = fixture.children.find(
    (child) => child.userData.isGDTFFixture && child.userData.fixtureData?.modes !== undefined
  );
  if (!model) return 1;
  const count = channelCount(chosenMode(model.userData.fixtureData.modes, fixture.gdtfMode));
  return Math.min(CHANNELS_PER_UNIVERSE, Math.max(1, count));
}
