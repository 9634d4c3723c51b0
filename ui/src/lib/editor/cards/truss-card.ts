// What the truss card shows of a truss and the values its form starts from.
import { DEFAULT_TRUSS_LENGTH, TRUSS_SECTIONS, type MVRTruss } from '../scene-model';
import { describeTruss, type TrussConfig } from '../library/truss-config';

export { applyTrussConfig, isModelTruss, resetTrussToParametric, type TrussConfig } from '../library/truss-config';

export interface TrussFacts {
  source: string;
  model: string;
  measuredLength: string;
  rigRails: string;
  rigable: boolean;
}

export function readTrussConfig(truss: MVRTruss): TrussConfig {
  return {
    shape: truss.shape || 'rectangular',
    section: { ...(truss.section ?? TRUSS_SECTIONS.F34) },
    length: truss.length ?? DEFAULT_TRUSS_LENGTH
  };
}

// Whether the form differs from what the truss holds, so that a save has to rebuild it.
export function trussConfigEdited(truss: MVRTruss, config: TrussConfig): boolean {
  return JSON.stringify(config) !== JSON.stringify(readTrussConfig(truss));
}

export function parametricConfig(truss: MVRTruss): TrussConfig {
  return { shape: 'rectangular', section: { ...TRUSS_SECTIONS.F34 }, length: truss.length ?? DEFAULT_TRUSS_LENGTH };
}

export function trussFacts(truss: MVRTruss): TrussFacts {
  const { source, modelName, length, chordCount, rigable } = describeTruss(truss);
  return {
    source,
    model: modelName,
    measuredLength: `${length.toFixed(3)} m`,
    rigRails: rigable ? `${chordCount} ${chordCount === 1 ? 'chord' : 'chords'}` : 'none detected — not distributable',
    rigable
  };
}
