// The user fixture library as the editor's browser shows it: manufacturers, fixtures, modes.
import { displayText } from '$lib/services/display-text';
import { modeName } from '$lib/services/gdtf-modes';
import { libraryEntries } from '$lib/services/user-library/display';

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

// Entries read from the index may lack fields or hold other values: each gets its fallback.
export function libraryFixtures(library: unknown): LibraryFixture[] {
  return libraryEntries(library).map((entry) => {
    const modes = Array.isArray(entry.modes) ? entry.modes.filter((mode) => typeof mode === 'object' && mode !== null) : [];
    return {
      id: displayText(entry.uuid) || displayText(entry.filePath),
      name: displayText(entry.fixture) || UNKNOWN,
      manufacturer: displayText(entry.manufacturer) || UNKNOWN,
      filePath: displayText(entry.filePath),
      modes:
        modes.length > 0
          ? modes.map((mode, i) => ({ name: modeName(displayText(mode.name), i), channels: Number(mode.dmxfootprint) || 0 }))
          : [{ name: 'Default', channels: 0 }]
    };
  });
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
