// What the scale check dialog shows and does for one review item.
import { acceptRenderedScale, applyScaleOverride, applySourceUnit, type OnApplied } from '$lib/editor/show-document/scale-review';
import type { ScaleReviewItem } from '$lib/services/scale-review-items';
import { scaleFactorBetween, toMetres, type SourceUnit } from '$lib/services/unit-scale';

export type ScaleChoice = SourceUnit | 'auto';

export const initialChoice = (item: ScaleReviewItem): ScaleChoice =>
  item.suggestedUnit ?? (item.suggestedOverride !== undefined ? 'auto' : 'm');

export const previewSize = (item: ScaleReviewItem, choice: ScaleChoice): number =>
  choice === 'auto' ? item.detectedMaxDim * (item.suggestedOverride ?? 1) : toMetres(item.detectedMaxDim, choice);

export const formatSize = (metres: number): string =>
  `${metres < 100 ? metres.toFixed(2) : Math.round(metres).toLocaleString()} m`;

export const fileNameOf = (relativePath: string): string => relativePath.split(/[/\\]/).pop() ?? relativePath;

export const usedByText = (item: ScaleReviewItem): string =>
  item.objects.length > 1 ? `used by ${item.objects.length} objects` : item.name;

export const introText = (count: number): string =>
  `${count} model${count > 1 ? 's' : ''} imported at an unusual scale. Declare each model's source unit, or keep it as-is.`;

export function applyChoice(item: ScaleReviewItem, choice: ScaleChoice, onApplied?: OnApplied): boolean {
  if (choice === 'auto') {
    return item.suggestedOverride !== undefined && applyScaleOverride(item, item.suggestedOverride, onApplied);
  }
  return applySourceUnit(item, choice, onApplied);
}

export const keepOriginal = (item: ScaleReviewItem, onApplied?: OnApplied) => acceptRenderedScale(item, onApplied);

// The factor that makes the model's largest side the entered size in metres, or null.
export const exactSizeFactor = (item: ScaleReviewItem, entry: string): number | null =>
  entry.trim() === '' ? null : scaleFactorBetween(item.detectedMaxDim, Number(entry));

export function setExactSize(item: ScaleReviewItem, entry: string, onApplied?: OnApplied): boolean {
  const factor = exactSizeFactor(item, entry);
  return factor !== null && applyScaleOverride(item, factor, onApplied);
}
