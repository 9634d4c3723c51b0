import type { Group, Object3D } from 'three';
import { disposeObject3D } from '$lib/editor/scene-model';

interface WithGeometry extends Object3D {
  geometry?: unknown;
}

// Flags every node that carries geometry as sharing it with a cached template.
export function markSharedGeometry<T extends Object3D>(group: T): T {
  group.traverse((node) => {
    if ((node as WithGeometry).geometry) node.userData.sharedGeometry = true;
  });
  return group;
}

// A copy of a cached template that shares its geometry and materials.
export const cloneTemplate = (template: Group) => markSharedGeometry(template.clone());

export function disposeGroup(group: Group): void {
  disposeObject3D(group);
}

export const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

export interface GdtfFileResponse {
  success: boolean;
  data?: Uint8Array | null;
  error?: string | null;
}
