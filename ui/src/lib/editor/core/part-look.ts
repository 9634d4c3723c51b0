// How a copy of a shared part looks, apart from its colour: copies that look alike are
// drawn together, each in its own colour.
import { NormalBlending, type Color, type Material, type Mesh } from 'three';
import { materialOrigin } from '../scene-model/tint';

type Looked = Material & {
  wireframe?: boolean;
  emissive?: Color;
  emissiveIntensity?: number;
  color?: Color;
};

// What editing changes on a material after it was copied (render modes, highlights,
// lighting); everything else a copy has from the material it was copied from. The
// version, first, only tells when to read the others again.
const CHANGING: ((material: Looked) => unknown)[] = [
  (material) => material.version,
  (material) => material.wireframe ?? false,
  (material) => material.transparent,
  (material) => material.opacity,
  (material) => material.depthWrite,
  (material) => material.side,
  (material) => material.visible,
  (material) => (material.emissive?.isColor ? material.emissive.getHex() : -1),
  (material) => material.emissiveIntensity ?? 1
];

interface Look {
  key: string;
  values: unknown[];
}

const looks = new WeakMap<Material, Look>();

function isCurrent(look: Look, material: Material): boolean {
  for (let index = 0; index < CHANGING.length; index++) if (CHANGING[index](material) !== look.values[index]) return false;
  return true;
}

// The material's look, its colour left out; read again only when the material changed.
export function materialLook(material: Material): string {
  const known = looks.get(material);
  if (known && isCurrent(known, material)) return known.key;
  const values = CHANGING.map((read) => read(material));
  const key = [materialOrigin(material), ...values.slice(1)].join(',');
  looks.set(material, { key, values });
  return key;
}

const colourOf = (material: Material): Color | null => {
  const colour = (material as Looked).color;
  return colour?.isColor ? colour : null;
};

// The key of copies drawn together. One material: its look, the colour drawn per copy. A
// list of materials: their looks and colours, the copies drawn in white.
export function partLook(mesh: Mesh): string {
  const { material } = mesh;
  if (!Array.isArray(material)) return materialLook(material);
  return material.map((entry) => `${materialLook(entry)}#${colourOf(entry)?.getHexString() ?? ''}`).join('|');
}

// The colour a copy is drawn in: its material's, or white for a list of materials.
export function partColour(mesh: Mesh): Color | null {
  return Array.isArray(mesh.material) ? null : colourOf(mesh.material);
}

// A mesh whose drawing leaves the picture as it was: no visible material, or one fully
// transparent that writes no depth (a truss's rig rails while unlit).
const isBlank = (material: Material | undefined) =>
  !material?.visible || (material.transparent && material.opacity === 0 && !material.depthWrite && material.blending === NormalBlending);

export function drawsNothing(mesh: Mesh): boolean {
  const { material } = mesh;
  return Array.isArray(material) ? material.every(isBlank) : isBlank(material);
}

// What a material's drawing is made of besides its name and identity: materials alike in all of
// it draw the same, whatever they were copied from. Its colour left out when `colourless`.
const NOT_DRAWN = new Set(['uuid', 'name', 'id', 'userData', 'version', '_listeners']);

// Objects of other kinds draw alike only when they are the same object.
const identities = new WeakMap<object, number>();
let identified = 0;
function identity(value: object): number {
  const known = identities.get(value);
  if (known !== undefined) return known;
  identities.set(value, ++identified);
  return identified;
}

function drawnValue(value: unknown): string {
  if (typeof value === 'function') return String(value);
  if (value === null || typeof value !== 'object') return String(value);
  const known = value as { isTexture?: boolean; uuid?: string; toArray?: () => unknown[] };
  if (known.isTexture) return known.uuid!;
  if (typeof known.toArray === 'function') return known.toArray().join(' ');
  if (Array.isArray(value)) return `[${value.map(drawnValue).join(',')}]`;
  if (Object.getPrototypeOf(value) === Object.prototype) return `{${Object.entries(value).map(([name, entry]) => `${name}:${drawnValue(entry)}`).join(',')}}`;
  return `#${identity(value)}`;
}

export function drawingParameters(material: Material, colourless: boolean): string {
  const parts: string[] = [material.type];
  for (const [name, value] of Object.entries(material)) {
    if (NOT_DRAWN.has(name) || (colourless && name === 'color')) continue;
    parts.push(`${name}=${drawnValue(value)}`);
  }
  return parts.join(';');
}
