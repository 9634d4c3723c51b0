import type { FixturePhysical } from '$lib/editor/scene-model';
import type { GdtfDocumentFixtureType, GdtfDocumentNode, GdtfWiringNode } from './document';

const numberOrNull = (value: unknown) => (value === undefined || value === null ? null : Number(value));

// Wiring objects in the order the physical summary reads them: each geometry's own, then
// its child geometries, then its axes.
function* wiringObjects(nodes: GdtfDocumentNode[]): Generator<GdtfWiringNode> {
  for (const node of nodes) {
    yield* node.wiringObjects ?? [];
    yield* wiringObjects(node.geometries ?? []);
    yield* wiringObjects(node.axes ?? []);
  }
}

function firstWiringValue(type: GdtfDocumentFixtureType, key: 'electricalPayLoad' | 'cosPhi'): number | null {
  for (const wiring of wiringObjects(type.geometries?.geometries ?? [])) {
    const value = numberOrNull(wiring[key]);
    if (value !== null) return value;
  }
  return null;
}

function legHeight(value: unknown): number | null {
  if (value !== null && typeof value === 'object') return numberOrNull((value as { value?: unknown }).value);
  return numberOrNull(value);
}

// The weight, leg height, power and connectors of a fixture type; null without a description.
export function physicalSummary(type: GdtfDocumentFixtureType): FixturePhysical | null {
  const description = type.physicalDescriptions;
  if (!description) return null;
  const properties = description.properties ?? {};
  return {
    weight: numberOrNull(properties.weight),
    legHeight: legHeight(properties.legHeight),
    power: firstWiringValue(type, 'electricalPayLoad'),
    powerFactor: firstWiringValue(type, 'cosPhi'),
    connectors: (description.connectors ?? []).map((entry) => entry.name ?? entry.Name ?? '').filter(Boolean)
  };
}
