import type { MVRFixture } from '../scene-model';

// DMX universes as the patch sees them.
export const CHANNELS_PER_UNIVERSE = 512;
export const UNIVERSE_SEARCH_LIMIT = 1024;

export interface PatchSlot {
  break: 0;
  universe: number;
  address: number;
}

export interface UniverseUsage {
  universe: number;
  usedChannels: number;
  fixtures: MVRFixture[];
}

export interface PatchCollision {
  universe: number;
  startChannel: number;
  endChannel: number;
  fixtures: MVRFixture[];
}
