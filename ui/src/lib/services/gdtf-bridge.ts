// Fixture types as the editor uses them: a fixture-type file in, its model and 3D object out.
import type { Object3D } from 'three';
import type { GDTFFixtureModel } from './gdtf/fixture-model';
import { GDTF3DService } from './gdtf-3d';
import { GDTFParserService, type ExtractedGdtfResources } from './gdtf-parser';
import { reportOversizedModes, reportUnreadableMembers } from './gdtf/type-warnings';

export type { GDTFFixtureModel } from './gdtf/fixture-model';

export interface GDTFFixtureLoadResult {
  fixture: GDTFFixtureModel;
  sceneObject: Object3D;
  resourcePaths: string[];
  extractedResources: ExtractedGdtfResources;
}

export class GDTFBridgeService {
  static async loadFixture(gdtfPath: string, modeName?: string): Promise<GDTFFixtureLoadResult | null> {
    const extractedResources = await GDTFParserService.extractGDTFResources(gdtfPath);
    if (!extractedResources.success) console.warn('GDTFBridge: failed to list resources', extractedResources.error);
    reportUnreadableMembers(gdtfPath, extractedResources.unreadable);
    const resourcePaths = extractedResources.resources?.models ?? [];
    const fixture = await GDTFParserService.parseGDTFFile(gdtfPath);
    if (!fixture) {
      console.error('GDTFBridge: failed to parse fixture', gdtfPath);
      return null;
    }
    reportOversizedModes(fixture, gdtfPath);
    const sceneObject = await GDTF3DService.loadFixtureObject(fixture, gdtfPath, resourcePaths, modeName);
    return { fixture, sceneObject, resourcePaths, extractedResources };
  }

  static configureLighting(object: Object3D): void {
    GDTF3DService.configureLighting(object);
  }

  static debugHierarchy(object: Object3D): void {
    GDTF3DService.debugHierarchy(object);
  }
}
