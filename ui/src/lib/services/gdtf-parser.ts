// The fixture-type model as the rest of the front end reaches it.
import { invoke } from '$lib/shell';
import type { GdtfModelRecord, SimplifiedGdtfDocument } from './gdtf/document';
import { buildFixtureModel, type GDTFFixtureModel } from './gdtf/fixture-model';
import { parseGeometryTree, walkTree, type GDTFGeometryNode } from './gdtf/geometry-tree';
import { extractMatrix } from './gdtf/matrix';
import { getDMXModes } from './gdtf-modes';
import type { UnreadableMember } from './gdtf/type-warnings';

export interface ExtractedResources {
  models: string[];
  wheels: string[];
  textures: string[];
  thumbnail: string | null;
}

export interface ExtractedGdtfResources {
  success: boolean;
  extractDir?: string;
  resources?: ExtractedResources;
  // Members that could not be opened, left out of `resources`.
  unreadable?: UnreadableMember[];
  error?: string | null;
}

export interface ParsedGdtfResponse {
  success: boolean;
  data?: string | null;
  error?: string | null;
}

function nodesOfType(root: GDTFGeometryNode, type: string): GDTFGeometryNode[] {
  const found: GDTFGeometryNode[] = [];
  walkTree(root, (node) => {
    if (node.geometryType === type) found.push(node);
  });
  return found;
}

const triple = (values: number[]) => `[${values.join(', ')}]`;

export class GDTFParserService {
  // The parsed fixture type, or null on any failure.
  static async parseGDTFFile(path: string): Promise<GDTFFixtureModel | null> {
    try {
      const answer = await invoke<ParsedGdtfResponse>('parse_gdtf_file', { path });
      if (!answer?.success || !answer.data) return null;
      return buildFixtureModel(JSON.parse(answer.data) as SimplifiedGdtfDocument);
    } catch {
      return null;
    }
  }

  static async extractGDTFResources(path: string): Promise<ExtractedGdtfResources> {
    try {
      return await invoke<ExtractedGdtfResources>('extract_gdtf_resources', { path });
    } catch (error) {
      return { success: false, error: String(error) };
    }
  }

  static getModelFiles(model: GDTFFixtureModel): GdtfModelRecord[] {
    return model.models.filter((record) => record.file && (record.file.endsWith('.glb') || record.file.endsWith('.3ds')));
  }

  static getPrimaryModel(model: GDTFFixtureModel): GdtfModelRecord | null {
    const ofType = (type: string) => model.models.find((record) => record.primitiveType === type);
    return ofType('Base') ?? ofType('Head') ?? model.models[0] ?? null;
  }

  static getDMXModeNames(model: GDTFFixtureModel): string[] {
    return getDMXModes(model).map((mode) => mode.name);
  }

  static getAttributeList(model: GDTFFixtureModel) {
    return model.attributes.map((attribute) => ({
      name: attribute.name,
      pretty: attribute.pretty || attribute.name,
      feature: attribute.feature,
      physicalUnit: attribute.physicalUnit,
      ...(attribute.color ? { color: attribute.color } : {})
    }));
  }

  static countGeometries(node: GDTFGeometryNode): number {
    let count = 0;
    walkTree(node, () => (count += 1));
    return count;
  }

  static getBeams(node: GDTFGeometryNode): GDTFGeometryNode[] {
    return nodesOfType(node, 'Beam');
  }

  static getAxes(node: GDTFGeometryNode): GDTFGeometryNode[] {
    return nodesOfType(node, 'Axis');
  }

  // A readable dump of a tree, children indented by four blanks per level.
  static buildGeometryTree(node: GDTFGeometryNode): string {
    const model = node.model ? ` → Model: ${node.model.name}` : '';
    let text = `${node.name} (${node.geometryType})${model}\n  Position: ${triple(node.position)}\n  Rotation: ${triple(node.rotation)}`;
    if (node.children.length === 0) return text;
    text += '\n  Children:';
    for (const child of node.children) text += `\n    ${GDTFParserService.buildGeometryTree(child).replaceAll('\n', '\n    ')}`;
    return text;
  }

  static createFixtureSummary(model: GDTFFixtureModel) {
    return {
      name: model.name,
      manufacturer: model.manufacturer,
      modelCount: model.models.length,
      geometryCount: GDTFParserService.countGeometries(model.geometries),
      dmxModeCount: model.dmxModes.length,
      beamCount: GDTFParserService.getBeams(model.geometries).length,
      axisCount: GDTFParserService.getAxes(model.geometries).length
    };
  }

  static parseGeometryTree = parseGeometryTree;

  static extractMatrix = extractMatrix;
}
