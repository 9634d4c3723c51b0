// Imported model files whose rendered size looks wrong, one item per file, with the objects
// that use each.
import { get, writable } from 'svelte/store';
import type { Object3D } from 'three';
import type { ImportScaleReport } from './geometry-records';
import type { SourceUnit } from './unit-scale';

export interface ScaleReviewItem {
  relativePath: string;
  name: string;
  objects: Object3D[];
  detectedMaxDim: number;
  renderedMaxDim: number;
  suggestedUnit?: SourceUnit;
  suggestedOverride?: number;
}

export const scaleReviewItems = writable<ScaleReviewItem[]>([]);

export function reportScaleIssue(report: ImportScaleReport): void {
  scaleReviewItems.update((items) => {
    const known = items.find((item) => item.relativePath === report.relativePath);
    if (known) {
      if (!known.objects.includes(report.object)) known.objects.push(report.object);
      return [...items];
    }
    const { relativePath, name, object, detectedMaxDim, renderedMaxDim, suggestedUnit, suggestedOverride } = report;
    const item: ScaleReviewItem = { relativePath, name, objects: [object], detectedMaxDim, renderedMaxDim };
    if (suggestedUnit !== undefined) item.suggestedUnit = suggestedUnit;
    if (suggestedOverride !== undefined) item.suggestedOverride = suggestedOverride;
    return [...items, item];
  });
}

export function forgetScaleReviewObjects(objects: Object3D[]): void {
  const ids = new Set<string>();
  for (const object of objects) object.traverse((node) => void ids.add(node.uuid));
  const items = get(scaleReviewItems);
  if (!items.some((item) => item.objects.some((object) => ids.has(object.uuid)))) return;
  scaleReviewItems.set(
    items
      .map((item) => ({ ...item, objects: item.objects.filter((object) => !ids.has(object.uuid)) }))
      .filter((item) => item.objects.length > 0)
  );
}

export function clearScaleReview(): void {
  scaleReviewItems.set([]);
}
