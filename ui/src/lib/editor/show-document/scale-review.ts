// The corrections that the user can apply to every object using an imported model file whose
// rendered size looks wrong.
import { get } from 'svelte/store';
import type { Object3D } from 'three';
import { scaleReviewItems, type ScaleReviewItem } from '$lib/services/scale-review-items';
import { isImportRecord, type ImportRecord } from '$lib/services/geometry-records';
import { resolveImportScale, SOURCE_UNITS, UNIT_FACTORS, type SourceUnit } from '$lib/services/unit-scale';
import { reanalyseTrussRails } from './restore-truss';

// Hears the objects whose models were rescaled.
export type OnApplied = (changed: Object3D[]) => void;

const importWrapperOf = (object: Object3D) => object.children.find((child) => child.userData.isImportWrapper);

// Changes the record of every object of the item, rescales its model and drops the item.
function applyToItem(item: ScaleReviewItem, change: (record: ImportRecord) => void, onApplied?: OnApplied): boolean {
  const changed: Object3D[] = [];
  for (const object of item.objects) {
    const record = object.userData.geometry;
    if (!isImportRecord(record)) continue;
    change(record);
    importWrapperOf(object)?.scale.setScalar(resolveImportScale(record));
    changed.push(object);
  }
  for (const object of changed) reanalyseTrussRails(object);
  if (changed.length === 0) {
    console.warn(`[scaleReview] no import geometry on any object of ${item.relativePath} — nothing applied`);
  }
  scaleReviewItems.update((items) => items.filter((present) => present !== item));
  if (changed.length === 0) return false;
  onApplied?.(changed);
  return true;
}

const setSourceUnit = (unit: SourceUnit) => (record: ImportRecord) => {
  delete record.scaleOverride;
  record.sourceUnit = unit;
};

const setScaleOverride = (factor: number) => (record: ImportRecord) => {
  delete record.sourceUnit;
  record.scaleOverride = factor;
};

// The current factor kept as an explicit unit when one matches exactly, else as an override.
const pinCurrentScale = (record: ImportRecord) => {
  const factor = resolveImportScale(record);
  delete record.sourceUnit;
  delete record.scaleOverride;
  const unit = SOURCE_UNITS.find((candidate) => UNIT_FACTORS[candidate] === factor);
  if (unit) record.sourceUnit = unit;
  else record.scaleOverride = factor;
};

export const applySourceUnit = (item: ScaleReviewItem, unit: SourceUnit, onApplied?: OnApplied) =>
  applyToItem(item, setSourceUnit(unit), onApplied);

export const applyScaleOverride = (item: ScaleReviewItem, factor: number, onApplied?: OnApplied) =>
  applyToItem(item, setScaleOverride(factor), onApplied);

export const acceptRenderedScale = (item: ScaleReviewItem, onApplied?: OnApplied) =>
  applyToItem(item, pinCurrentScale, onApplied);

export function applySourceUnitToAll(unit: SourceUnit, onApplied?: OnApplied): boolean {
  const changed: Object3D[] = [];
  for (const item of get(scaleReviewItems)) applySourceUnit(item, unit, (objects) => changed.push(...objects));
  if (changed.length > 0) onApplied?.(changed);
  return changed.length > 0;
}
