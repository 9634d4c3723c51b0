// Shape, section and length of a parametric truss: the new-truss form and the truss card.
import { disposeObject3D, DEFAULT_TRUSS_LENGTH, MVRTruss, TRUSS_SECTIONS, type TrussSection } from '../scene-model';

export interface TrussConfig {
  shape: string;
  section: TrussSection;
  length: number | undefined;
}

export const TRUSS_SHAPE_OPTIONS = [
  { value: 'rectangular', name: 'Rectangular' },
  { value: 'triangulated', name: 'Triangulated' },
  { value: 'pipe', name: 'Pipe' }
] as const;

export const TRUSS_SECTION_OPTIONS = [
  { value: 'F34', name: 'F34 — 290 mm box' },
  { value: 'F32', name: 'F32 — 220 mm box' },
  { value: 'F44', name: 'F44 — 390 mm box' },
  { value: 'PIPE_48', name: '48 mm pipe' },
  { value: 'custom', name: 'Custom…' }
] as const;

export const CUSTOM_SECTION = 'custom';

export function positiveOr(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : fallback;
}

export function normalizeTrussSection(section: TrussSection): TrussSection {
  return {
    ...section,
    width: positiveOr(section?.width, TRUSS_SECTIONS.F34.width),
    height: positiveOr(section?.height, TRUSS_SECTIONS.F34.height)
  };
}

// The named section of exactly these sizes, else "custom".
export function sectionKeyOf(section: TrussSection): string {
  const named = Object.entries(TRUSS_SECTIONS).find(
    ([, sizes]) => sizes.width === section.width && sizes.height === section.height
  );
  return named ? named[0] : CUSTOM_SECTION;
}

export function defaultTrussConfig(): TrussConfig {
  return { shape: 'rectangular', section: { ...TRUSS_SECTIONS.F34 }, length: DEFAULT_TRUSS_LENGTH };
}

export function createParametricTruss(config: TrussConfig, name: string): MVRTruss {
  return MVRTruss.build({
    name,
    shape: config.shape,
    section: normalizeTrussSection(config.section),
    length: positiveOr(config.length, DEFAULT_TRUSS_LENGTH)
  });
}

export function isModelTruss(truss: MVRTruss): boolean {
  return truss.trussSource === 'mvr-geometry';
}

export function applyTrussConfig(truss: MVRTruss, config: TrussConfig): void {
  if (isModelTruss(truss)) return;
  truss.shape = config.shape;
  truss.section = normalizeTrussSection(config.section);
  truss.length = positiveOr(config.length, DEFAULT_TRUSS_LENGTH);
  truss.rebuildMesh();
}

export function trussModelName(truss: MVRTruss): string | undefined {
  const parts = truss.userData.geometries;
  const record = Array.isArray(parts) && parts.length > 0 ? parts[0] : truss.userData.geometry;
  return record?.relativePath;
}

export interface TrussDescription {
  source: string;
  modelName: string;
  length: number;
  chordCount: number;
  rigable: boolean;
}

export function describeTruss(truss: MVRTruss): TrussDescription {
  return {
    source: isModelTruss(truss) ? 'MVR geometry' : 'Parametric',
    modelName: truss.geometrySourceName || trussModelName(truss) || '—',
    length: truss.length,
    chordCount: truss.chords.length,
    rigable: truss.rigable
  };
}

// A model truss becomes a parametric F34 box of the model's length.
export function resetTrussToParametric(truss: MVRTruss): void {
  if (!isModelTruss(truss)) return;
  for (const child of truss.children.filter((node) => node.userData.isTrussGeometryRoot)) {
    truss.remove(child);
    disposeObject3D(child);
  }
  delete truss.userData.geometry;
  delete truss.userData.geometries;
  delete truss.userData.geometrySourceName;
  truss.trussSource = 'parametric';
  truss.frameCorrection = undefined;
  truss.geometrySourceName = undefined;
  truss.chordSpan = undefined;
  truss.chords = [];
  truss.rigable = true;
  truss.chordRadius = 0;
  truss.shape = 'rectangular';
  truss.section = { ...TRUSS_SECTIONS.F34 };
  truss.rebuildRigRails();
  truss.rebuildMesh();
}
