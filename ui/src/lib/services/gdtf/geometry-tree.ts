import type { GdtfDocumentNode, GdtfModelRecord, GdtfReferenceNode } from './document';
import { extractMatrix, extractTranslation } from './matrix';

export interface GDTFGeometryNode {
  name: string;
  model?: GdtfModelRecord;
  position: [number, number, number];
  rotation: [number, number, number];
  matrix?: number[];
  geometryType: string;
  children: GDTFGeometryNode[];
  // Stands in for a subtree cut off by the expansion budget; drawn as a placeholder.
  truncated?: boolean;
}

export const MAX_REFERENCE_DEPTH = 32;
// Expanded references may fan out exponentially; past this many nodes per fixture type
// further references become placeholders.
export const MAX_EXPANDED_NODES = 10000;

export type GeometryNameMap = Map<string, GdtfDocumentNode>;

// Shared by every tree of one fixture type: how many nodes are left to build.
export interface ExpansionBudget {
  remaining: number;
  exhausted: boolean;
}

interface WalkState {
  names: GeometryNameMap;
  models: GdtfModelRecord[];
  chain: string[];
  depth: number;
  budget: ExpansionBudget;
}

export function newExpansionBudget(): ExpansionBudget {
  return { remaining: MAX_EXPANDED_NODES, exhausted: false };
}

export function emptyRoot(): GDTFGeometryNode {
  return { name: 'Root', position: [0, 0, 0], rotation: [0, 0, 0], geometryType: 'Geometry', children: [] };
}

function placed(name: string, position: GdtfDocumentNode['position'], geometryType: string): GDTFGeometryNode {
  const node: GDTFGeometryNode = { name, position: extractTranslation(position), rotation: [0, 0, 0], geometryType, children: [] };
  const matrix = extractMatrix(position);
  if (matrix) node.matrix = matrix;
  return node;
}

function parseNode(source: GdtfDocumentNode, state: WalkState, defaultType = 'Geometry'): GDTFGeometryNode {
  state.budget.remaining -= 1;
  const node = placed(source.name ?? '', source.position, source.type || defaultType);
  const model = state.models.find((record) => record.name === source.model);
  if (model) node.model = model;
  for (const child of source.geometries ?? []) node.children.push(parseNode(child, state));
  for (const reference of source.geometryReferences ?? []) {
    const expanded = expandReference(reference, state);
    if (expanded) node.children.push(expanded);
  }
  for (const axis of source.axes ?? []) node.children.push(parseNode(axis, state, 'Axis'));
  for (const beam of source.beams ?? []) node.children.push(parseNode(beam, state));
  return node;
}

function expandReference(reference: GdtfReferenceNode, state: WalkState): GDTFGeometryNode | null {
  const target = reference.geometry ?? '';
  const referenced = target ? state.names.get(target) : undefined;
  if (!referenced || state.chain.includes(target) || state.depth >= MAX_REFERENCE_DEPTH) return null;
  const wrapper = placed(reference.name || referenced.name || target, reference.position, 'Geometry');
  state.budget.remaining -= 1;
  if (state.budget.remaining <= 0) {
    state.budget.exhausted = true;
    wrapper.truncated = true;
    return wrapper;
  }
  const inner = { ...state, chain: [...state.chain, target], depth: state.depth + 1 };
  wrapper.children.push(parseNode(referenced, inner));
  return wrapper;
}

// One document geometry as a tree, references expanded through `names`.
export function parseGeometryTree(
  source: GdtfDocumentNode | null | undefined,
  models: GdtfModelRecord[],
  names: GeometryNameMap = new Map(),
  budget: ExpansionBudget = newExpansionBudget()
): GDTFGeometryNode {
  if (!source) return emptyRoot();
  return parseNode(source, { names, models, chain: [], depth: 0, budget });
}

// Top-level geometries by name; a later one of the same name wins.
export function geometryNameMap(topLevel: GdtfDocumentNode[]): GeometryNameMap {
  const names: GeometryNameMap = new Map();
  for (const geometry of topLevel) if (geometry.name) names.set(geometry.name, geometry);
  return names;
}

export function walkTree(node: GDTFGeometryNode, visit: (node: GDTFGeometryNode) => void): void {
  visit(node);
  for (const child of node.children) walkTree(child, visit);
}
