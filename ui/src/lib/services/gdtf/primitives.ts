import { BoxGeometry, type BufferGeometry, CylinderGeometry, Group, Mesh, MeshStandardMaterial, SphereGeometry } from 'three';
import type { GdtfModelRecord } from './document';

export type ProceduralShape = 'box' | 'cylinder' | 'sphere' | 'cable';

export type Primitive = { kind: 'mesh'; resource: string } | { kind: 'procedural'; shape: ProceduralShape };

const mesh = (resource: string): Primitive => ({ kind: 'mesh', resource });
const procedural = (shape: ProceduralShape): Primitive => ({ kind: 'procedural', shape });

export const PRIMITIVE_TYPES: Record<string, Primitive> = {
  Base: mesh('1.0/primitivetype_base.3ds'),
  Yoke: mesh('1.0/primitivetype_yoke.3ds'),
  Head: mesh('1.0/primitivetype_head.3ds'),
  Scanner: mesh('1.0/primitivetype_scanner.3ds'),
  Conventional: mesh('1.0/primitivetype_conventional.3ds'),
  Base1_1: mesh('1.1/primitivetype_base_1.1.3ds'),
  Scanner1_1: mesh('1.1/primitivetype_scanner_1.1.3ds'),
  Conventional1_1: mesh('1.1/primitivetype_conventional_1.1.3ds'),
  Cube: procedural('box'),
  Cylinder: procedural('cylinder'),
  Sphere: procedural('sphere'),
  Pigtail: procedural('cable')
};

// Model names that stand for a primitive type.
const PRIMITIVE_NAMES: Record<string, string> = {
  base: 'Base',
  yoke: 'Yoke',
  head: 'Head',
  scanner: 'Scanner',
  conventional: 'Conventional',
  cube: 'Cube',
  cylinder: 'Cylinder',
  sphere: 'Sphere'
};

const own = (table: object, key: string) => Object.prototype.hasOwnProperty.call(table, key);

export function resolvePrimitive(record: GdtfModelRecord): Primitive | null {
  if (own(PRIMITIVE_TYPES, record.primitiveType)) return PRIMITIVE_TYPES[record.primitiveType];
  const name = (record.name ?? '').trim().toLowerCase();
  return own(PRIMITIVE_NAMES, name) ? PRIMITIVE_TYPES[PRIMITIVE_NAMES[name]] : null;
}

type Sizes = Pick<GdtfModelRecord, 'length' | 'width' | 'height'>;

const sizesOf = (record?: Sizes) => ({ l: record?.length || 0.1, h: record?.height || 0.1, w: record?.width || 0.1 });

function groupOf(...meshes: Mesh[]): Group {
  const group = new Group();
  group.add(...meshes);
  return group;
}

// A grey box of the record's size, standing in for a missing model.
export function createPlaceholder(record?: Sizes): Group {
  const { l, h, w } = sizesOf(record);
  const box = new Mesh(new BoxGeometry(l, h, w), new MeshStandardMaterial({ color: 0x888888 }));
  const group = groupOf(box);
  box.userData.isPlaceholder = true;
  group.userData.isPlaceholder = true;
  return group;
}

// A pigtail is a short cable along the model's length, as thick as its smaller cross side.
function cable(l: number, h: number, w: number): BufferGeometry {
  const radius = Math.min(h, w) / 2;
  return new CylinderGeometry(radius, radius, l, 12).rotateZ(Math.PI / 2);
}

const SHAPES: Record<ProceduralShape, (l: number, h: number, w: number) => BufferGeometry> = {
  box: (l, h, w) => new BoxGeometry(l, h, w),
  cylinder: (l, h, w) => new CylinderGeometry(Math.max(l, w) / 2, Math.max(l, w) / 2, h, 24),
  sphere: (l, h, w) => new SphereGeometry(Math.max(l, h, w) / 2, 24, 16),
  cable
};

const SHAPE_COLOURS: Partial<Record<ProceduralShape, number>> = { cable: 0x222222 };

export function buildProceduralMesh(shape: ProceduralShape, record: Sizes): Group {
  const { l, h, w } = sizesOf(record);
  const material = new MeshStandardMaterial({ color: SHAPE_COLOURS[shape] ?? 0xcccccc, metalness: 0.3, roughness: 0.7 });
  return groupOf(new Mesh(SHAPES[shape](l, h, w), material));
}

// A model of no primitive type and without a file of its own has nothing to draw.
export const drawsNothing = (record: GdtfModelRecord) => record.primitiveType === 'Undefined' && !record.file.trim();
