// The user fixture library as the editor's browser shows it: manufacturers, fixtures, modes.
import { modeName } from '$lib/services/gdtf-modes';
import type { UserLibrary } from '$lib/services/user-library/records';

export interface LibraryMode {
  name: string;
  channels: number;
}

export interface LibraryFixture {
  id: string;
  name: string;
  manufacturer: string;
  filePath: string;
  modes: LibraryMode[];
}

export interface ManufacturerGroup {
  manufacturer: string;
  fixtures: LibraryFixture[];
}

// The drag data of a library mode, carried as JSON under "application/json".
export interface FixtureDragPayload {
  fixture: LibraryFixture;
  mode: LibraryMode;
  filePath: string;
}

export const DRAG_DATA_TYPE = 'application/json';

const UNKNOWN = 'Unknown';

export function libraryFixtures(library: UserLibrary): LibraryFixture[] {
  return library.fixtures.map((entry) => ({
    id: entry.uuid || entry.filePath,
    name: entry.fixture,
    manufacturer: entry.manufacturer || UNKNOWN,
    filePath: entry.filePath,
    modes:
      entry.modes && entry.modes.length > 0
        ? entry.modes.map((mode, i) => ({ name: modeName(mode.name, i), channels: mode.dmxfootprint || 0 }))
        : [{ name: 'Default', channels: 0 }]
  }));
}

// Groups sorted by name in locale order; fixtures keep the library's order.
export function groupByManufacturer(fixtures: LibraryFixture[]): ManufacturerGroup[] {
  const groups = new Map<string, LibraryFixture[]>();
  for (const fixture of fixtures) {
    const key = fixture.manufacturer || UNKNOWN;
    groups.set(key, [...(groups.get(key) ?? []), fixture]);
  }
  return [...groups]
    .map(([manufacturer, members]) => ({ manufacturer, fixtures: members }))
    .sort((a, b) => a.manufacturer.localeCompare(b.manufacturer));
}

// A fixture stays when its name, its group's name or one of its mode names holds the query.
export function filterGroups(groups: ManufacturerGroup[], query: string): ManufacturerGroup[] {
  const term = query.trim().toLowerCase();
  if (term === '') return groups;
  const holds = (text: string) => text.toLowerCase().includes(term);
  return groups
    .map((group) => ({
      ...group,
      fixtures: group.fixtures.filter(
        (fixture) => holds(fixture.name) || holds(group.manufacturer) || fixture.modes.some((mode) => holds(mode.name))
      )
    }))
    .filter((group) => group.fixtures.length > 0);
}

export const channelText = (channels: number) => (channels > 0 ? `${channels}ch` : '—');

export function dragPayload(fixture: LibraryFixture, mode: LibraryMode): FixtureDragPayload {
  return { fixture, mode, filePath: fixture.filePath };
}
