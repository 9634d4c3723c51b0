// Fixture types as the editor uses them. Reading and building them is the fixture-type
// services' work; until they are in place no fixture type loads and fixtures keep their
// placeholder.
import type { Mesh, Object3D } from 'three';
import { DoubleSide, type Material } from 'three';
import type { FixturePhysical } from '$lib/editor/scene-model';
import type { GDTFDmxMode } from './gdtf-modes';

export interface GDTFFixtureModel {
  dmxModes: GDTFDmxMode[];
  physical: FixturePhysical | null;
  shortName?: string;
}

export interface GDTFFixtureLoadResult {
  fixture: GDTFFixtureModel;
  sceneObject: Object3D;
  resourcePaths: string[];
  extractedResources: unknown;
}

export class GDTFBridgeService {
  static async loadFixture(gdtfPath: string, _modeName?: string): Promise<GDTFFixtureLoadResult | null> {
    console.error('GDTFBridge: failed to parse fixture', gdtfPath);
    return null;
  }

  static configureLighting(object: Object3D): void {
    object.traverse((node) => {
      const mesh = node as Mesh;
      if (!mesh.isMesh) return;
      mesh.castShadow = true;
      mesh.receiveShadow = true;
      const materials: Material[] = Array.isArray(mesh.material) ? mesh.material : [mesh.material];
      for (const material of materials) material.side = DoubleSide;
    });
  }
}
