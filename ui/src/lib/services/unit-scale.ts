// From a model file's units to metres, and whether the rendered size looks plausible.

export type SourceUnit = 'mm' | 'cm' | 'm';

export const SOURCE_UNITS: readonly SourceUnit[] = ['mm', 'cm', 'm'];

export const UNIT_FACTORS: Readonly<Record<SourceUnit, number>> = { mm: 0.001, cm: 0.01, m: 1 };

const FORMAT_DEFAULT_FACTORS: Readonly<Record<string, number>> = { '3ds': 0.001 };

export const PLAUSIBLE_MIN_SIZE = 0.02;
export const PLAUSIBLE_MAX_SIZE = 30;
// The size a suggested unit should come closest to: the geometric mean of the bounds.
export const REFERENCE_SIZE = Math.sqrt(PLAUSIBLE_MIN_SIZE * PLAUSIBLE_MAX_SIZE);

export interface ScaleFields {
  format?: string;
  sourceUnit?: unknown;
  scaleOverride?: unknown;
}

export interface ScaleSuggestion {
  suggestedUnit?: SourceUnit;
  suggestedOverride?: number;
}

export const isSourceUnit = (value: unknown): value is SourceUnit =>
  typeof value === 'string' && Object.hasOwn(UNIT_FACTORS, value);

const isValidOverride = (value: unknown): value is number =>
  typeof value === 'number' && Number.isFinite(value) && value > 0;

export function toMetres(value: number, unit: SourceUnit): number {
  return value * UNIT_FACTORS[unit];
}

export function scaleFactorBetween(detected: number, wanted: number): number | null {
  const usable = (n: number) => Number.isFinite(n) && n > 0;
  return usable(detected) && usable(wanted) ? wanted / detected : null;
}

function formatDefaultFactor(format: string | undefined): number {
  const key = (format ?? '').toLowerCase();
  return Object.hasOwn(FORMAT_DEFAULT_FACTORS, key) ? FORMAT_DEFAULT_FACTORS[key] : 1;
}

// The factor from file units to metres: a valid override, else the source unit, else the format's default.
export function resolveImportScale(record: ScaleFields): number {
  if (isValidOverride(record.scaleOverride)) return record.scaleOverride;
  if (record.scaleOverride !== undefined) {
    console.warn(`[unitScale] invalid scaleOverride ${String(record.scaleOverride)} — ignored`);
  }
  if (record.sourceUnit !== undefined) {
    if (isSourceUnit(record.sourceUnit)) return UNIT_FACTORS[record.sourceUnit];
    console.warn(`[unitScale] unknown sourceUnit "${String(record.sourceUnit)}" — using format default`);
  }
  return formatDefaultFactor(record.format);
}

export const hasExplicitScale = (record: ScaleFields): boolean =>
  isValidOverride(record.scaleOverride) || isSourceUnit(record.sourceUnit);

export const isPlausibleSize = (size: number): boolean =>
  size <= 0 || (size >= PLAUSIBLE_MIN_SIZE && size <= PLAUSIBLE_MAX_SIZE);

// The unit whose size lies closest to the reference among those that make the model plausible.
function closestPlausibleUnit(detectedMaxDim: number, factor: number): SourceUnit | undefined {
  let best: { unit: SourceUnit; distance: number } | undefined;
  for (const unit of SOURCE_UNITS) {
    if (UNIT_FACTORS[unit] === factor) continue;
    const size = toMetres(detectedMaxDim, unit);
    if (!isPlausibleSize(size)) continue;
    const distance = Math.abs(Math.log(size / REFERENCE_SIZE));
    if (!best || distance < best.distance) best = { unit, distance };
  }
  return best?.unit;
}

// How a model rendered at an implausible size could be corrected, if at all.
export function suggestScale(detectedMaxDim: number, factor: number): ScaleSuggestion {
  const suggestedUnit = closestPlausibleUnit(detectedMaxDim, factor);
  if (suggestedUnit) return { suggestedUnit };
  const rendered = detectedMaxDim * factor;
  const sizeClass: SourceUnit = rendered > 1000 ? 'mm' : rendered > 100 ? 'cm' : 'm';
  const classFactor = UNIT_FACTORS[sizeClass];
  return classFactor === 1 ? {} : { suggestedOverride: factor * classFactor };
}
