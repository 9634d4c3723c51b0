import type { Object3D } from 'three';
import type { SceneManager } from '../core/scene-manager';
import { paletteColor } from '../managers/palette';
import type { MVRFixture } from '../scene-model';

export interface LegendColor {
  name: string;
  color: string;
}

export interface LegendFixtureType {
  gdtfSpec: string;
  typeName: string;
  count: number;
  power: number | null;
  color: string;
  thumbnails: string[];
}

export interface LegendUniverse {
  universe: number;
  minAddress: number;
  maxAddress: number;
}

export interface LegendData {
  layers: LegendColor[];
  classes: LegendColor[];
  fixtureTypes: LegendFixtureType[];
  universes: LegendUniverse[];
}

export const UNKNOWN_TYPE = 'Unknown';

const colorsOf = (nodes: Object3D[], key: 'layerColor' | 'classColor'): LegendColor[] =>
  nodes.map((node, index) => ({ name: node.name, color: node.userData[key] || paletteColor(index) }));

// Every fixture of the scene, depth first, hidden layers included.
function allFixtures(sceneManager: SceneManager): MVRFixture[] {
  const fixtures: MVRFixture[] = [];
  sceneManager.traverse((node) => {
    if (node.type === 'MVRFixture') fixtures.push(node as MVRFixture);
  });
  return fixtures;
}

const specName = (spec: string): string => (spec.split(/[\\/]/).pop() ?? spec).replace('.gdtf', '');

interface TypeGroup {
  count: number;
  power: number | null;
  shortName: string;
}

function fixtureTypes(sceneManager: SceneManager, fixtures: MVRFixture[]): LegendFixtureType[] {
  const groups = new Map<string, TypeGroup>();
  for (const fixture of fixtures) {
    const spec = fixture.gdtfSpec?.trim() || UNKNOWN_TYPE;
    const group = groups.get(spec) ?? { count: 0, power: null, shortName: '' };
    group.count += 1;
    const power = fixture.fixturePhysical?.power;
    if (group.power === null && power !== undefined && power !== null) group.power = power;
    if (!group.shortName) group.shortName = fixture.shortName?.trim() ?? '';
    groups.set(spec, group);
  }
  const { settings } = sceneManager;
  return [...groups]
    .map(([spec, group]) => {
      const unknown = spec === UNKNOWN_TYPE;
      return {
        gdtfSpec: spec,
        typeName: group.shortName || (unknown ? UNKNOWN_TYPE : specName(spec)),
        count: group.count,
        power: group.power,
        color: unknown ? '' : (settings.getFixtureTypeColor(spec) ?? ''),
        thumbnails: unknown ? [] : settings.getFixtureTypeThumbnails(spec)
      };
    })
    .sort((a, b) => a.typeName.localeCompare(b.typeName));
}

function universes(fixtures: MVRFixture[]): LegendUniverse[] {
  const ranges = new Map<number, LegendUniverse>();
  for (const { universe, address } of fixtures.flatMap((fixture) => fixture.addresses ?? [])) {
    const range = ranges.get(universe);
    if (!range) ranges.set(universe, { universe, minAddress: address, maxAddress: address });
    else {
      range.minAddress = Math.min(range.minAddress, address);
      range.maxAddress = Math.max(range.maxAddress, address);
    }
  }
  return [...ranges.values()].sort((a, b) => a.universe - b.universe);
}

// The legend's data as the show stands now.
export function collectLegendData(sceneManager: SceneManager): LegendData {
  const fixtures = allFixtures(sceneManager);
  return {
    layers: colorsOf(sceneManager.layerManager.getLayers(), 'layerColor'),
    classes: colorsOf(sceneManager.classManager.getClasses(), 'classColor'),
    fixtureTypes: fixtureTypes(sceneManager, fixtures),
    universes: universes(fixtures)
  };
}

export interface PowerTotal {
  watts: number;
  // Some type's power is not known, so the total is a lower bound.
  partial: boolean;
}

export function powerTotal(types: readonly LegendFixtureType[]): PowerTotal {
  return types.reduce<PowerTotal>(
    (total, type) =>
      type.power === null ? { ...total, partial: true } : { ...total, watts: total.watts + type.count * type.power },
    { watts: 0, partial: false }
  );
}

export const wattsText = (watts: number | null): string => `${watts === null ? '—' : watts} W`;
