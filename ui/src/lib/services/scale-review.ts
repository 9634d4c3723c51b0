import { writable } from 'svelte/store';
import type { Object3D } from 'three';

export interface ScaleReviewItem {
  relativePath: string;
  objects: Object3D[];
}

// Imported models whose size looks wrong, one item per model file.
export const scaleReviewItems = writable<ScaleReviewItem[]>([]);

export function reportScaleIssue(item: ScaleReviewItem): void {
  scaleReviewItems.update((items) => {
    const known = items.find((present) => present.relativePath === item.relativePath);
    if (!known) return [...items, { relativePath: item.relativePath, objects: [...item.objects] }];
    known.objects.push(...item.objects.filter((object) => !known.objects.includes(object)));
    return [...items];
  });
}

export function clearScaleReview(): void {
  scaleReviewItems.set([]);
}
