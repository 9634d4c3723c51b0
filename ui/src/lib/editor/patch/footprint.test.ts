import { describe, expect, it } from 'vitest';
import { makeFixture } from '../testing/fixtures';
import { getFootprint } from './footprint';

const modes = [
  { name: 'Basic', channels: 12 },
  { name: 'Listed', channels: ['a', 'b', 'c'] },
  { name: 'Channels', dmxChannels: [1, 2, 3, 4, 5] },
  { name: 'Footprint', dmxfootprint: 7 },
  { name: 'Nothing' },
  { name: 'Zero', channels: 0 }
];

describe('footprint', () => {
  it.each([
    ['without a loaded fixture type', {}, 1],
    ['with modes that are not a list', { modes: { name: 'x' } }, 1],
    ['with an empty mode list', { modes: [] }, 1],
    ['with no mode chosen: the first', { modes }, 12],
    ['with a mode name no mode has: the first', { modes, mode: 'Missing' }, 12],
    ['with channels as a list', { modes, mode: 'Listed' }, 3],
    ['with DMX channels', { modes, mode: 'Channels' }, 5],
    ['with a DMX footprint', { modes, mode: 'Footprint' }, 7],
    ['with no count in the mode', { modes, mode: 'Nothing' }, 1],
    ['with a count of 0', { modes, mode: 'Zero' }, 1],
    // A faulty file's count once reached the patch whole, and the channel loops ran billions of times.
    ['with more channels than a universe holds', { modes: [{ name: 'Wrapped', channels: 4294967295 }] }, 512]
  ])('%s', (_name, options, expected) => {
    expect(getFootprint(makeFixture(options))).toBe(expected);
  });

  it('reads only a direct child flagged as the fixture-type model', () => {
    const fixture = makeFixture({ modes: [{ name: 'A', channels: 20 }] });
    const nested = makeFixture({ modes: [{ name: 'B', channels: 30 }] });
    fixture.children[0].userData.isGDTFFixture = false;
    fixture.add(nested);
    expect(getFootprint(fixture)).toBe(1);
  });
});
