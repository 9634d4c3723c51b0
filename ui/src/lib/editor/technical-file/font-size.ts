// Font sizes of the table and legend blocks, in whole points.
export const MIN_FONT_PT = 5;
export const MAX_FONT_PT = 14;
export const TABLE_FONT_PT = 8;
export const LEGEND_FONT_PT = 9;

// The stored size as shown; the block's default when none is stored.
export const shownFontSize = (stored: number | undefined, fallback: number): number => stored ?? fallback;

// One step up or down from the stored size, rounded and kept within 5..14.
export function steppedFontSize(stored: unknown, step: 1 | -1, fallback: number): number {
  const current = typeof stored === 'number' && Number.isFinite(stored) ? stored : fallback;
  return Math.min(MAX_FONT_PT, Math.max(MIN_FONT_PT, Math.round(current + step)));
}
