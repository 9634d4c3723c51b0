// The built-in shapes of the object palette, built from their parameters.
import {
  BoxGeometry,
  BufferGeometry,
  ConeGeometry,
  CylinderGeometry,
  Mesh,
  MeshStandardMaterial,
  PlaneGeometry,
  SphereGeometry
} from 'three';

export const PRIMITIVE_DEFAULTS = {
  box: { width: 1, height: 1, depth: 1 },
  sphere: { radius: 0.5, widthSegments: 32, heightSegments: 16 },
  cone: { radius: 0.5, height: 1, radialSegments: 16 },
  cylinder: { radiusTop: 0.5, radiusBottom: 0.5, height: 1, radialSegments: 16 },
  plane: { width: 1, height: 1 }
} as const;

export type PrimitiveShape = keyof typeof PRIMITIVE_DEFAULTS;

export const DEFAULT_PRIMITIVE_COLOR = '#00ff00';

type Params = Record<string, number>;

const BUILDERS: Record<PrimitiveShape, (p: Params) => BufferGeometry> = {
  box: (p) => new BoxGeometry(p.width, p.height, p.depth),
  sphere: (p) => new SphereGeometry(p.radius, p.widthSegments, p.heightSegments),
  cone: (p) => new ConeGeometry(p.radius, p.height, p.radialSegments),
  cylinder: (p) => new CylinderGeometry(p.radiusTop, p.radiusBottom, p.height, p.radialSegments),
  plane: (p) => new PlaneGeometry(p.width, p.height)
};

const isShape = (name: unknown): name is PrimitiveShape =>
  typeof name === 'string' && Object.hasOwn(PRIMITIVE_DEFAULTS, name);

// The shape's defaults overlaid by the given parameters; an unknown shape has an empty geometry.
export function createPrimitiveMesh(primitive: unknown, params: Params | undefined, color: string | undefined): Mesh {
  const geometry = isShape(primitive)
    ? BUILDERS[primitive]({ ...PRIMITIVE_DEFAULTS[primitive], ...params })
    : new BufferGeometry();
  return new Mesh(geometry, new MeshStandardMaterial({ color: color ?? DEFAULT_PRIMITIVE_COLOR }));
}
