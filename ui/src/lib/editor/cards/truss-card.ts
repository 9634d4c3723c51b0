// What the truss card shows of a truss and the changes its save makes.
import { DEFAULT_TRUSS_LENGTH, TRUSS_SECTIONS, disposeObject3D, type MVRTruss, type TrussSection } from '../scene-model';

export interface TrussConfig {
  shape: string;
  section: TrussSection;
  length: number;
}

export interface TrussFacts {
  source: string;
  model: string;
  measuredLength: string;
  rigRails: string;
  rigable: boolean;
}

export function isModelTruss(truss: MVRTruss): boolean {
  return truss.trussSource === 'mvr-geometry';
}

export function readTrussConfig(truss: MVRTruss): TrussConfig {
  return {
    shape: truss.shape || 'rectangular',
    section: { ...(truss.section ?? TRUSS_SECTIONS.F34) },
    length: truss.length ?? DEFAULT_TRUSS_LENGTH
  };
}

export function parametricConfig(truss: MVRTruss): TrussConfig {
  return { shape: 'rectangular', section: { ...TRUSS_SECTIONS.F34 }, length: truss.length ?? DEFAULT_TRUSS_LENGTH };
}

const F34_SIDE = TRUSS_SECTIONS.F34.width;

function positiveOr(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : fallback;
}

function normalizeTrussSection(section: TrussSection): TrussSection {
  return { ...section, width: positiveOr(section.width, F34_SIDE), height: positiveOr(section.height, F34_SIDE) };
}

// The relative path of the truss's first model file.
function trussModelName(truss: MVRTruss): string | undefined {
  const parts = truss.userData.geometries as { relativePath?: string }[] | undefined;
  const record = Array.isArray(parts) && parts.length > 0 ? parts[0] : (truss.userData.geometry as { relativePath?: string } | undefined);
  return record?.relativePath || undefined;
}

export function describeTruss(truss: MVRTruss): TrussFacts {
  const chords = truss.chords.length;
  return {
    source: isModelTruss(truss) ? 'MVR geometry' : 'Parametric',
    model: truss.geometrySourceName || trussModelName(truss) || '—',
    measuredLength: `${truss.length.toFixed(3)} m`,
    rigRails: truss.rigable ? `${chords} ${chords === 1 ? 'chord' : 'chords'}` : 'none detected — not distributable',
    rigable: truss.rigable
  };
}

// Drops the imported model, its frame correction and its rails for good.
export function resetTrussToParametric(truss: MVRTruss): void {
  if (!isModelTruss(truss)) return;
  for (const child of truss.children.filter((node) => node.userData.isTrussGeometryRoot)) {
    truss.remove(child);
    disposeObject3D(child);
  }
  delete truss.userData.geometry;
  delete truss.userData.geometries;
  delete truss.userData.geometrySourceName;
  Object.assign(truss, {
    trussSource: 'parametric',
    frameCorrection: undefined,
    geometrySourceName: undefined,
    chords: [],
    rigable: true,
    chordRadius: 0,
    chordSpan: undefined
  });
  truss.shape = 'rectangular';
  truss.section = { ...TRUSS_SECTIONS.F34 };
  truss.rebuildRigRails();
  truss.rebuildMesh();
}

// A model truss keeps its geometry; a parametric one is drawn anew.
export function applyTrussConfig(truss: MVRTruss, config: TrussConfig): void {
  if (isModelTruss(truss)) return;
  truss.shape = config.shape;
  truss.section = normalizeTrussSection(config.section);
  truss.length = positiveOr(config.length, DEFAULT_TRUSS_LENGTH);
  truss.rebuildMesh();
}
