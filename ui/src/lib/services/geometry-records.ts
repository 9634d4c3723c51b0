// The model reference that a scene object or truss keeps in its userData.
import type { Object3D } from 'three';
import type { SourceUnit } from './unit-scale';

export type Triple = [number, number, number];

// A file the model file names (a texture, a buffer): its name beside the model, as an MVR
// archive holds it, and the file in `3d files` that holds its bytes.
export interface NamedFile {
  name: string;
  file: string;
}

export interface GeometryRecord {
  kind?: 'primitive' | 'import';
  primitive?: string;
  params?: Record<string, number>;
  color?: string;
  relativePath?: string;
  format?: string;
  sourceUnit?: SourceUnit | string;
  scaleOverride?: unknown;
  matrix?: number[];
  position?: Triple;
  rotation?: Triple;
  scale?: Triple;
  instanceKey?: string;
  sourceSymbolUuid?: string;
  sourceSymdefUuid?: string;
  namedFiles?: NamedFile[];
}

// The kinds of scene object whose model files an MVR file carries.
export const MVR_MODEL_KINDS: ReadonlySet<string> = new Set([
  'MVRSceneObject',
  'MVRTruss',
  'MVRSupport',
  'MVRVideoScreen',
  'MVRProjector',
  'MVRFocusPoint'
]);

export type ImportRecord = GeometryRecord & { kind: 'import'; relativePath: string; format: string };

export const isImportRecord = (record: unknown): record is ImportRecord =>
  typeof record === 'object' && record !== null && (record as GeometryRecord).kind === 'import';

export type ResolvePath = (relativePath: string) => string;
export type ModelCallback = (object: Object3D) => void;

export interface ImportScaleReport {
  objectId: string;
  relativePath: string;
  name: string;
  object: Object3D;
  detectedMaxDim: number;
  renderedMaxDim: number;
  suggestedUnit?: SourceUnit;
  suggestedOverride?: number;
}

export interface ModelCallbacks {
  onFailed?: (name: string) => void;
  onLoaded?: ModelCallback;
  onScaleReport?: (report: ImportScaleReport) => void;
}
