// The entries of the object palette that create an object at once.
import { CylinderGeometry, Mesh, MeshStandardMaterial, TorusGeometry, type Object3D } from 'three';
import { PRIMITIVE_DEFAULTS, type PrimitiveShape } from '$lib/services/primitive-meshes';
import type { GeometryRecord } from '$lib/services/geometry-records';
import { MVRFocusPoint, MVRSupport } from '../scene-model';

export interface PaletteEntry {
  id: string;
  label: string;
  icon: string;
  create: () => Object3D;
}

export const PALETTE_ICONS = {
  truss: '/icons/mvr_object_icons/truss.png',
  support: '/icons/mvr_object_icons/support.png',
  focusPoint: '/icons/mvr_object_icons/focus_point.png',
  sceneObject: '/icons/mvr_object_icons/scene_object.png'
} as const;

// A 2 m chain with a ring at its top, lying flat.
function supportMesh(): Object3D[] {
  const material = new MeshStandardMaterial({ color: 0x666666 });
  const chain = new Mesh(new CylinderGeometry(0.05, 0.05, 2, 8), material);
  const ring = new Mesh(new TorusGeometry(0.2, 0.05, 8, 16), material);
  ring.position.y = 1;
  ring.rotation.x = Math.PI / 2;
  return [chain, ring];
}

export function createSupport(): MVRSupport {
  const support = MVRSupport.build({ name: `Support_${Date.now()}`, chainLength: 2 });
  support.add(...supportMesh());
  support.position.set(0, 5, 0);
  return support;
}

export function createFocusPoint(): MVRFocusPoint {
  const point = MVRFocusPoint.build({ name: `FocusPoint_${Date.now()}` });
  point.position.set(0, 2, 0);
  return point;
}

export const supportEntry: PaletteEntry = { id: 'support', label: 'Support', icon: PALETTE_ICONS.support, create: createSupport };

export const focusPointEntry: PaletteEntry = {
  id: 'focus-point',
  label: 'Focus Point',
  icon: PALETTE_ICONS.focusPoint,
  create: createFocusPoint
};

export const PRIMITIVE_ENTRIES: { shape: PrimitiveShape; label: string }[] = [
  { shape: 'box', label: 'Box' },
  { shape: 'sphere', label: 'Sphere' },
  { shape: 'cone', label: 'Cone' },
  { shape: 'cylinder', label: 'Cylinder' },
  { shape: 'plane', label: 'Plane' }
];

export function primitiveRecord(shape: PrimitiveShape): GeometryRecord {
  return { kind: 'primitive', primitive: shape, params: { ...PRIMITIVE_DEFAULTS[shape] } };
}
