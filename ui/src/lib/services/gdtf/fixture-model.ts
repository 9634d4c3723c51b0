import type { FixturePhysical } from '$lib/editor/scene-model';
import type {
  GdtfAttributeRecord,
  GdtfDocumentNode,
  GdtfModelRecord,
  GdtfWheelRecord,
  SimplifiedGdtfDocument
} from './document';
import {
  emptyRoot,
  geometryNameMap,
  newExpansionBudget,
  parseGeometryTree,
  MAX_EXPANDED_NODES,
  type GDTFGeometryNode
} from './geometry-tree';
import { modeName } from '../gdtf-modes';
import { physicalSummary } from './physical';

// GDTF geometry is Z-up by definition; every part is turned into the scene's Y-up the same way.
export type CoordinateSystem = 'z-up';

export interface GDTFModeRecord {
  name: string;
  geometry: string;
  channelCount: number;
}

export interface GDTFFixtureModel {
  name: string;
  shortName?: string;
  longName?: string;
  description?: string;
  manufacturer: string;
  fixtureTypeID: string;
  models: GdtfModelRecord[];
  roots: GDTFGeometryNode[];
  geometries: GDTFGeometryNode;
  dmxModes: GDTFModeRecord[];
  attributes: GdtfAttributeRecord[];
  wheels: GdtfWheelRecord[];
  coordinateSystem: CoordinateSystem;
  physical: FixturePhysical | null;
}

function parseRoots(topLevel: GdtfDocumentNode[], models: GdtfModelRecord[], fixtureName: string): GDTFGeometryNode[] {
  const names = geometryNameMap(topLevel);
  const budget = newExpansionBudget();
  const roots = topLevel.map((geometry) => parseGeometryTree(geometry, models, names, budget));
  if (budget.exhausted) {
    console.warn(`GDTF geometry of ${fixtureName} expands past ${MAX_EXPANDED_NODES} nodes; the rest is shown as placeholders`);
  }
  return roots;
}

// The top-level root a mode names; none when it names nothing or no root has that name.
const rootNamed = (roots: GDTFGeometryNode[], name: string | undefined) =>
  name ? roots.find((root) => root.name === name) : undefined;

export function buildFixtureModel(document: SimplifiedGdtfDocument): GDTFFixtureModel {
  const type = document.fixtureType ?? {};
  const models = type.models?.models ?? [];
  const roots = parseRoots(type.geometries?.geometries ?? [], models, type.name ?? '');
  const dmxModes = (type.dmxModes?.dmxModes ?? []).map((mode) => ({
    name: mode.name ?? '',
    geometry: mode.geometry ?? '',
    channelCount: mode.channelCount ?? 0
  }));
  const geometries = rootNamed(roots, dmxModes[0]?.geometry) ?? roots[0] ?? emptyRoot();
  const model: GDTFFixtureModel = {
    name: type.name ?? '',
    manufacturer: type.manufacturer ?? '',
    fixtureTypeID: type.fixtureTypeID ?? '',
    models,
    roots,
    geometries,
    dmxModes,
    attributes: type.attributeDefinitions?.attributes ?? [],
    wheels: type.wheels?.wheels ?? [],
    coordinateSystem: 'z-up',
    physical: physicalSummary(type)
  };
  const names = { shortName: type.shortName, longName: type.longName, description: type.description };
  for (const [key, text] of Object.entries(names)) if (text) model[key as keyof typeof names] = text;
  return model;
}

// Whether a parsed file describes a fixture type: a description without one parses to a
// type with no name, no geometry and no DMX mode, which nothing can be placed from.
export const describesFixtureType = (model: GDTFFixtureModel): boolean =>
  model.name !== '' || model.roots.length > 0 || model.dmxModes.length > 0;

// The root of the first mode with this name (a blank one is "Mode <n>"); the default root
// when there is none.
export function getModeGeometryRoot(model: GDTFFixtureModel, name?: string): GDTFGeometryNode {
  const mode = model.dmxModes.find((entry, i) => modeName(entry.name, i) === name);
  return rootNamed(model.roots, mode?.geometry) ?? model.geometries;
}
