import type { Object3D } from 'three';
import { MVRTruss, TRUSS_SECTIONS, type Chord, type TrussRecord } from '../scene-model';
import { loadObjectModel, objectModel, type ObjectModel } from './object-model';
import { RAIL_MIN_RADIUS, detectRigRails } from './rig-rails';
import {
  applyFreshFrameCorrection,
  createTrussGeometryRoot,
  reapplyFrameCorrection,
  validateFrameCorrection
} from './truss-frame';
import { recordRigAnalysis } from './truss-rig-summary';

export type RestoreState = 'restored' | 'fresh' | 'rejected';

export interface TrussSourceRecord {
  name?: string;
  userData?: Record<string, unknown>;
}

// Measures the model's rails; only a truss's first analysis counts in the summary.
export function analyseTrussRails(truss: MVRTruss, root: Object3D): void {
  const first = truss.chordSpan === undefined;
  const rails = detectRigRails(root, truss);
  truss.applyRigRails(rails);
  if (first) recordRigAnalysis(rails.rigable);
}

const isFiniteNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

function storedChords(value: unknown): Chord[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter((chord) => isFiniteNumber(chord?.y) && isFiniteNumber(chord?.z))
    .map(({ y, z }) => ({ y, z }));
}

function storedSpan(value: unknown): [number, number] | undefined {
  if (!Array.isArray(value) || value.length !== 2 || !value.every(isFiniteNumber)) return undefined;
  return value[0] < value[1] ? [value[0], value[1]] : undefined;
}

export function restoreStoredRails(truss: MVRTruss, stored: Partial<TrussRecord> | undefined): boolean {
  if (!stored || stored.rigable === undefined) return false;
  const span = storedSpan(stored.chordSpan);
  const chords = span ? storedChords(stored.chords) : [];
  truss.applyRigRails({
    chords,
    radius: Math.max(RAIL_MIN_RADIUS, isFiniteNumber(stored.chordRadius) ? stored.chordRadius : 0),
    span: span ?? [0, 0],
    rigable: stored.rigable !== false && span !== undefined && chords.length > 0
  });
  return true;
}

function loadHandler(truss: MVRTruss, root: Object3D, state: RestoreState, hasRails: boolean) {
  if (state === 'fresh') {
    return () => {
      applyFreshFrameCorrection(truss, root);
      analyseTrussRails(truss, root);
    };
  }
  if (state === 'rejected') {
    return () => {
      reapplyFrameCorrection(truss, root);
      if (!hasRails) analyseTrussRails(truss, root);
    };
  }
  return hasRails ? undefined : () => analyseTrussRails(truss, root);
}

export function attachTrussModel(
  truss: MVRTruss,
  model: ObjectModel,
  generation: number,
  state: RestoreState,
  hasRails: boolean
): void {
  const root = createTrussGeometryRoot(truss.frameCorrection);
  truss.add(root);
  if ('single' in model) root.userData.geometry = model.single;
  loadObjectModel(root, model, generation, loadHandler(truss, root, state, hasRails));
}

// Rebuilds a truss from a saved record, keeping a valid stored frame and stored rails.
export function restoreTruss(record: TrussSourceRecord, generation: number): MVRTruss {
  const userData = record.userData ?? {};
  const stored = userData.kalverin as Partial<TrussRecord> | undefined;
  const model = objectModel(userData);
  const truss = MVRTruss.build({
    name: record.name ?? '',
    shape: stored?.trussShape ?? 'rectangular',
    section: stored?.trussSection ? { ...stored.trussSection } : { ...TRUSS_SECTIONS.F34 },
    length: stored?.length ?? (userData.trussLength as number | undefined) ?? 10,
    trussSource: model ? 'mvr-geometry' : 'parametric'
  });
  truss.userData = { ...userData };
  truss.frameCorrection = validateFrameCorrection(stored?.frameCorrection);
  const state: RestoreState = truss.frameCorrection ? 'restored' : stored?.frameCorrection === undefined ? 'fresh' : 'rejected';
  truss.geometrySourceName = stored?.geometrySourceName ?? (userData.geometrySourceName as string | undefined);
  const hasRails = restoreStoredRails(truss, stored);
  if (model) attachTrussModel(truss, model, generation, state, hasRails);
  truss.syncUserData();
  return truss;
}

export function findTrussGeometryRoot(node: Object3D): Object3D | null {
  for (let current: Object3D | null = node; current; current = current.parent) {
    if (current.userData.isTrussGeometryRoot) return current;
  }
  return null;
}

// After a model's unit changed: measure again; not counted in the summary.
export function reanalyseTrussRails(node: Object3D): boolean {
  const root = findTrussGeometryRoot(node);
  if (!root?.parent) return false;
  const truss = root.parent as MVRTruss;
  applyFreshFrameCorrection(truss, root);
  truss.applyRigRails(detectRigRails(root, truss));
  return true;
}
