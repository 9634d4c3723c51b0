// Page geometry: millimetres from the page's top-left corner, y downwards.
import type { BlockRect } from '../show-document/records/technical-file';

export const PAGE_WIDTH_MM = 210;
export const PAGE_HEIGHT_MM = 297;
export const PX_PER_MM = 3.7795275591;
export const GRID_MM = 5;
export const MIN_BLOCK_MM = 10;
export const MIN_ZOOM = 0.25;
export const MAX_ZOOM = 2;
export const START_ZOOM = 0.5;

export const mmToPx = (mm: number, zoom: number): number => mm * PX_PER_MM * zoom;
export const pxToMm = (px: number, zoom: number): number => px / (PX_PER_MM * zoom);
export const ptToPx = (pt: number, zoom = 1): number => mmToPx((pt * 25.4) / 72, zoom);

export function clampZoom(zoom: unknown): number {
  if (typeof zoom !== 'number' || !Number.isFinite(zoom)) return START_ZOOM;
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom));
}

const snap = (value: number): number => Math.round(value / GRID_MM) * GRID_MM;

// Where every new block lands.
export const defaultBlockRect = (): BlockRect => ({
  x: snap(PAGE_WIDTH_MM / 2 - PAGE_WIDTH_MM / 4),
  y: snap(PAGE_HEIGHT_MM / 2 - PAGE_HEIGHT_MM / 8),
  w: snap(PAGE_WIDTH_MM / 2),
  h: snap(PAGE_HEIGHT_MM / 4)
});

export function movedRect(start: BlockRect, dx: number, dy: number): BlockRect {
  return { ...start, x: snap(start.x + dx), y: snap(start.y + dy) };
}

export type ResizeHandle = 'n' | 's' | 'e' | 'w' | 'ne' | 'nw' | 'se' | 'sw';

export const resizeHandles: readonly ResizeHandle[] = ['n', 's', 'e', 'w', 'ne', 'nw', 'se', 'sw'];

// The edges opposite the handle stay where they were; sides snap to the grid, at least 10 mm.
export function resizedRect(start: BlockRect, handle: ResizeHandle, dx: number, dy: number): BlockRect {
  const rect = { ...start };
  const side = (size: number) => Math.max(MIN_BLOCK_MM, snap(size));
  if (handle.includes('e')) rect.w = side(start.w + dx);
  if (handle.includes('s')) rect.h = side(start.h + dy);
  if (handle.includes('w')) {
    rect.w = side(start.w - dx);
    rect.x = start.x + start.w - rect.w;
  }
  if (handle.includes('n')) {
    rect.h = side(start.h - dy);
    rect.y = start.y + start.h - rect.h;
  }
  return rect;
}
