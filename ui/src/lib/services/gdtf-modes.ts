export interface GDTFDmxMode {
  name?: string;
  channelCount?: number;
}

export interface DmxModeEntry {
  name: string;
  channels: number;
}

// The DMX modes of a fixture type as the patch reads them; a blank name becomes "Mode <n>".
export function getDMXModes(fixture: { dmxModes: GDTFDmxMode[] }): DmxModeEntry[] {
  return fixture.dmxModes.map((mode, i) => ({
    name: mode.name?.trim() ? mode.name : `Mode ${i + 1}`,
    channels: mode.channelCount ?? 0
  }));
}
