// A part of several materials is drawn one call per group of its geometry. Groups whose
// materials look the same are joined into one: a geometry that shares the part's attributes,
// its index reordered so that each look's triangles follow each other. One such geometry is
// kept per part geometry and grouping while the part geometry lives.
import { BufferAttribute, BufferGeometry } from 'three';

export interface JoinedGroups {
  geometry: BufferGeometry;
  // For each joined group, the index of the first material it was joined from.
  materials: number[];
}

const joined = new WeakMap<BufferGeometry, Map<string, JoinedGroups>>();

// `lookOf(k)` names the look of material k; null where no two groups look the same.
export function joinGroups(geometry: BufferGeometry, lookOf: (material: number) => string): JoinedGroups | null {
  const { index, groups } = geometry;
  if (!index || groups.length < 2) return null;
  const looks = groups.map((group) => lookOf(group.materialIndex ?? 0));
  if (new Set(looks).size === looks.length) return null;
  const grouping = looks.join('|');
  let known = joined.get(geometry);
  if (!known) {
    joined.set(geometry, (known = new Map()));
    geometry.addEventListener('dispose', () => {
      for (const { geometry: made } of known!.values()) disposeIndexOnly(made);
      joined.delete(geometry);
    });
  }
  const found = known.get(grouping);
  if (found) return found;
  const made = build(geometry, looks);
  known.set(grouping, made);
  return made;
}

function build(geometry: BufferGeometry, looks: string[]): JoinedGroups {
  const index = geometry.index!;
  const source = index.array;
  const order = [...new Set(looks)];
  const Values = source.constructor as new (length: number) => typeof source;
  const ranges = geometry.groups.map(({ start, count }) => [start, Math.min(start + count, source.length)] as const);
  const length = ranges.reduce((sum, [start, end]) => sum + Math.max(0, end - start), 0);
  const array = new Values(length);
  const made = new BufferGeometry();
  for (const [name, attribute] of Object.entries(geometry.attributes)) made.setAttribute(name, attribute);
  made.boundingBox = geometry.boundingBox;
  made.boundingSphere = geometry.boundingSphere;
  const materials: number[] = [];
  let at = 0;
  order.forEach((look, joinedIndex) => {
    const start = at;
    geometry.groups.forEach((group, k) => {
      if (looks[k] !== look) return;
      const [from, to] = ranges[k];
      if (to > from) array.set(source.subarray(from, to), at);
      at += Math.max(0, to - from);
    });
    made.addGroup(start, at - start, joinedIndex);
    materials.push(geometry.groups[looks.indexOf(look)].materialIndex ?? 0);
  });
  made.setIndex(new BufferAttribute(array, 1));
  return { geometry: made, materials };
}

// The joined geometry's own index freed; the attributes it shares go with the part geometry.
function disposeIndexOnly(made: BufferGeometry): void {
  for (const name of Object.keys(made.attributes)) made.deleteAttribute(name);
  made.dispose();
}
