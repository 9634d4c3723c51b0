export interface GDTFDmxMode {
  name?: string;
  channelCount?: number | null;
}

export interface DmxModeEntry {
  name: string;
  channels: number;
}

// The one name of a fixture type's mode everywhere: its own, or "Mode <n>" (n from 1) when blank.
export function modeName(name: string | null | undefined, index: number): string {
  return name?.trim() ? name : `Mode ${index + 1}`;
}

// The DMX modes of a fixture type as the patch reads them.
export function getDMXModes(fixture: { dmxModes: GDTFDmxMode[] }): DmxModeEntry[] {
  return fixture.dmxModes.map((mode, i) => ({ name: modeName(mode.name, i), channels: mode.channelCount ?? 0 }));
}
