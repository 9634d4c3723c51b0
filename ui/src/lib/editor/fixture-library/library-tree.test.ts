import { describe, expect, it } from 'vitest';
import type { UserLibrary, UserLibraryEntry } from '$lib/services/user-library/records';
import { channelText, filterGroups, groupByManufacturer, libraryFixtures } from './library-tree';

function entry(fixture: string, manufacturer: string, modes: UserLibraryEntry['modes'], extra: Partial<UserLibraryEntry> = {}): UserLibraryEntry {
  return {
    rid: 1,
    fixture,
    manufacturer,
    revision: 'r1',
    uploader: 'u',
    rating: '0',
    version: '1.1',
    modes,
    filePath: `/lib/${fixture}.gdtf`,
    downloadedAt: 0,
    ...extra
  };
}

const library: UserLibrary = {
  lastUpdate: 0,
  fixtures: [
    entry('Wash', 'Zeta', [{ name: 'Basic', dmxfootprint: 12 }]),
    entry('Par', 'Alpha', [{ name: 'RGBW 8ch', dmxfootprint: 8 }], { uuid: 'par-uuid' }),
    entry('Beam', 'Alpha', null),
    entry('Blinder', '', [{ name: '', dmxfootprint: null }])
  ]
};

const tree = () => groupByManufacturer(libraryFixtures(library));
const shape = (groups: ReturnType<typeof tree>) => groups.map((g) => [g.manufacturer, g.fixtures.map((f) => f.name)]);

describe('library tree', () => {
  it('reads entries into fixtures: id from the uuid or the file, unnamed modes and missing footprints filled in', () => {
    const [wash, par, beam, blinder] = libraryFixtures(library);
    expect(wash).toEqual({ id: '/lib/Wash.gdtf', name: 'Wash', manufacturer: 'Zeta', filePath: '/lib/Wash.gdtf', modes: [{ name: 'Basic', channels: 12 }] });
    expect(par.id).toBe('par-uuid');
    expect(beam.modes).toEqual([{ name: 'Default', channels: 0 }]);
    expect(channelText(beam.modes[0].channels)).toBe('—');
    expect(blinder).toMatchObject({ manufacturer: 'Unknown', modes: [{ name: 'Mode 1', channels: 0 }] });
  });

  it('groups by manufacturer in name order, fixtures in library order', () => {
    expect(shape(tree())).toEqual([
      ['Alpha', ['Par', 'Beam']],
      ['Unknown', ['Blinder']],
      ['Zeta', ['Wash']]
    ]);
  });

  it.each([
    ['rgb', [['Alpha', ['Par']]]],
    ['  ALPHA ', [['Alpha', ['Par', 'Beam']]]],
    ['basic', [['Zeta', ['Wash']]]],
    ['nothing like it', []],
    ['   ', [['Alpha', ['Par', 'Beam']], ['Unknown', ['Blinder']], ['Zeta', ['Wash']]]]
  ])('the search %j keeps %j', (query, expected) => {
    expect(shape(filterGroups(tree(), query))).toEqual(expected);
  });
});
