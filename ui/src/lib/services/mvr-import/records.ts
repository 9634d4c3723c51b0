// The answer of `import_mvr`: flat scene records with MVR matrices as text.
import type { KeptMvrElement } from '$lib/editor/show-document/format';
import type { ImportedMvrFields } from '$lib/editor/scene-model/mvr-fields';
import type { NamedFile } from '../geometry-records';

export interface ImportedAddress {
  universe: number;
  address: number;
  breakId: number;
}

export interface ImportedColor {
  x: number;
  y: number;
  Y: number;
}

export interface ImportedGeometryInstance {
  fileName: string;
  matrix: string;
  instanceKey: string;
  sourceSymbolUuid?: string;
  sourceSymdefUuid?: string;
  // The files its model names, where the import put them.
  namedFiles?: NamedFile[];
}

export interface ImportedObject extends ImportedMvrFields {
  id: string;
  parentId: string | null;
  name: string;
  type: string;
  matrix: string;
  fixtureIdNumeric: number;
  addresses: ImportedAddress[];
  geometryFile?: string;
  geometries: ImportedGeometryInstance[];
  geometrySourceName?: string;
  color?: ImportedColor;
  sources?: { value: string; linkedGeometry: string; type?: string }[];
  // What the show does not model, as the file wrote it.
  kept?: KeptMvrElement[];
  // The record this program wrote for a shape it draws itself, as JSON text.
  drawnRecord?: string;
  // The colour this program gave a layer.
  layerColor?: string;
}

export interface ElementCount {
  name: string;
  count: number;
}

export interface ImportedPositionGroup {
  uuid: string;
  name: string;
}

export interface ImportMvrResult {
  success: boolean;
  objects: ImportedObject[];
  positions: ImportedPositionGroup[];
  fixtureCount: number;
  layerCount: number;
  warnings: string[];
  skippedTypes: string[];
  error?: string;
  // The scene's own kept elements, and every kept element counted by name.
  kept?: KeptMvrElement[];
  notUsed?: ElementCount[];
}

export interface MvrImportProgress {
  stage: string;
  completed?: number;
  total?: number;
}
