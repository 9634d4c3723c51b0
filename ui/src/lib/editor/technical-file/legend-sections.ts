import type { LegendBlockConfig } from '../show-document/records/technical-file';

export type LegendSwitch = 'showLayers' | 'showClasses' | 'showFixtureTypes' | 'showFixtureImages' | 'showPowerSummary' | 'showUniverses';

// The switches of the legend's panel in their order; the indented ones refine the one above.
export const legendSwitches: readonly { key: LegendSwitch; label: string; indented: boolean }[] = [
  { key: 'showLayers', label: 'Layer Colors', indented: false },
  { key: 'showClasses', label: 'Class Colors', indented: false },
  { key: 'showFixtureTypes', label: 'Fixture Types', indented: false },
  { key: 'showFixtureImages', label: 'Fixture Images', indented: true },
  { key: 'showPowerSummary', label: 'Power Summary', indented: true },
  { key: 'showUniverses', label: 'DMX Universes', indented: false }
];

// Images and power only refine the fixture types: alone they show nothing.
export const anySectionOn = (config: LegendBlockConfig): boolean =>
  Boolean(config.showLayers || config.showClasses || config.showFixtureTypes || config.showUniverses);

export const toggledSection = (config: LegendBlockConfig, key: LegendSwitch): LegendBlockConfig => ({ ...config, [key]: !config[key] });
