import type { ColorSource } from '../../scene-model';

// A fixture type's own ID block, the next ID it tries and the overflow blocks it opened.
export interface TypeBlockEntry {
  typeNumber: number;
  nextFree?: number;
  extraBlocks?: number[];
}

export interface PatchNumbering {
  scheme: string;
  types: Record<string, TypeBlockEntry>;
}

export type GridAxis = 'x' | 'y' | 'z';

export type DefaultedSettings = {
  gridSize: number;
  gridSpacing: number;
  gridXVisible: boolean;
  gridYVisible: boolean;
  gridZVisible: boolean;
  ambientLightIntensity: number;
  backgroundColor: string;
  colorSource: ColorSource;
  autoPatchOnAdd: boolean;
  defaultUniverseCount: number;
  rulerTickSpacing: number;
};

export interface OptionalSettings {
  fixtureTypeColors?: Record<string, string>;
  fixtureTypeCustomNames?: Record<string, string>;
  fixtureTypeThumbnails?: Record<string, string | string[]>;
  patchNumbering?: PatchNumbering;
  patchTypeHundreds?: Record<string, number>;
}

// Keys outside the table survive a round trip.
export type SceneSettingsRecord = Partial<DefaultedSettings> & OptionalSettings & Record<string, unknown>;

export const DEFAULT_SCENE_SETTINGS: Readonly<DefaultedSettings> = {
  gridSize: 10,
  gridSpacing: 0.5,
  gridXVisible: true,
  gridYVisible: true,
  gridZVisible: true,
  ambientLightIntensity: 1,
  backgroundColor: '#1a1a1a',
  colorSource: 'layer',
  autoPatchOnAdd: true,
  defaultUniverseCount: 8,
  rulerTickSpacing: 1
};

// The grid sizes the properties drawer offers, in metres; a stored size is kept within them.
export const GRID_SIZE_RANGE = { min: 10, max: 200 } as const;

export function clampGridSize(size: unknown): number {
  if (typeof size !== 'number' || !Number.isFinite(size)) return DEFAULT_SCENE_SETTINGS.gridSize;
  return Math.min(GRID_SIZE_RANGE.max, Math.max(GRID_SIZE_RANGE.min, size));
}

export function gridVisibilityKey(axis: GridAxis): 'gridXVisible' | 'gridYVisible' | 'gridZVisible' {
  return `grid${axis.toUpperCase() as 'X' | 'Y' | 'Z'}Visible`;
}

// The show's settings: one flat record saved with the show.
export class SceneSettings {
  private record: SceneSettingsRecord;

  constructor(record: SceneSettingsRecord = {}) {
    this.record = { ...DEFAULT_SCENE_SETTINGS, ...record };
  }

  // The stored value, or the default when it is missing or null.
  get<K extends keyof DefaultedSettings>(key: K): DefaultedSettings[K] {
    return (this.record[key] ?? DEFAULT_SCENE_SETTINGS[key]) as DefaultedSettings[K];
  }

  set<K extends keyof DefaultedSettings>(key: K, value: DefaultedSettings[K]): void {
    this.record[key] = value;
  }

  getColorSource(): ColorSource {
    return this.get('colorSource');
  }

  isGridAxisVisible(axis: GridAxis): boolean {
    return this.get(gridVisibilityKey(axis));
  }

  setGridAxisVisible(axis: GridAxis, visible: boolean): void {
    this.set(gridVisibilityKey(axis), visible);
  }

  getFixtureTypeColor(spec: string): string | undefined {
    return this.record.fixtureTypeColors?.[spec];
  }

  setFixtureTypeColor(spec: string, colour: string): void {
    this.record.fixtureTypeColors = { ...this.record.fixtureTypeColors, [spec]: colour };
  }

  getFixtureTypeCustomName(spec: string): string | undefined {
    return this.record.fixtureTypeCustomNames?.[spec];
  }

  setFixtureTypeCustomName(spec: string, name: string): void {
    this.record.fixtureTypeCustomNames = { ...this.record.fixtureTypeCustomNames, [spec]: name };
  }

  getFixtureTypeThumbnails(spec: string): string[] {
    const stored = this.record.fixtureTypeThumbnails?.[spec];
    if (stored === undefined || stored === null) return [];
    return Array.isArray(stored) ? stored : [stored];
  }

  addFixtureTypeThumbnail(spec: string, image: string): void {
    this.storeThumbnails(spec, [...this.getFixtureTypeThumbnails(spec), image]);
  }

  removeFixtureTypeThumbnail(spec: string, index: number): void {
    const images = this.getFixtureTypeThumbnails(spec).filter((_, i) => i !== index);
    if (images.length > 0) this.storeThumbnails(spec, images);
    else this.clearFixtureTypeThumbnails(spec);
  }

  clearFixtureTypeThumbnails(spec: string): void {
    if (this.record.fixtureTypeThumbnails) delete this.record.fixtureTypeThumbnails[spec];
  }

  private storeThumbnails(spec: string, images: string[]): void {
    this.record.fixtureTypeThumbnails = { ...this.record.fixtureTypeThumbnails, [spec]: images };
  }

  getRulerTickSpacing(): number {
    return this.get('rulerTickSpacing');
  }

  setRulerTickSpacing(value: number): void {
    this.set('rulerTickSpacing', value);
  }

  // Built once from the older hundreds form; the stored object is changed in place by its users.
  getPatchNumbering(): PatchNumbering {
    if (!this.record.patchNumbering) {
      const types: PatchNumbering['types'] = {};
      for (const [spec, hundreds] of Object.entries(this.record.patchTypeHundreds ?? {})) {
        types[spec] = { typeNumber: hundreds / 100 };
      }
      this.record.patchNumbering = { scheme: 'X0Y', types };
    }
    return this.record.patchNumbering;
  }

  toJSON(): SceneSettingsRecord {
    return { ...this.record };
  }

  fromJSON(record: SceneSettingsRecord): void {
    this.record = { ...DEFAULT_SCENE_SETTINGS, ...record };
  }
}
