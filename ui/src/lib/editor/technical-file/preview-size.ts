import type { BlockRect } from '../show-document/records/technical-file';

const PREVIEW_LONG_SIDE = 800;

const aspectOf = ({ w, h }: BlockRect): number => (w === 0 || h === 0 ? 4 / 3 : w / h);

// A viewport image's preview capture: its longer side is 800 px.
export function previewSize(rect: BlockRect): { width: number; height: number } {
  const aspect = aspectOf(rect);
  return aspect >= 1
    ? { width: PREVIEW_LONG_SIDE, height: Math.round(PREVIEW_LONG_SIDE / aspect) }
    : { width: Math.round(PREVIEW_LONG_SIDE * aspect), height: PREVIEW_LONG_SIDE };
}

// A new preview is due when the view or the block's aspect changes.
export const previewKey = (viewId: string, rect: BlockRect): string => `${viewId}:${aspectOf(rect).toFixed(2)}`;
