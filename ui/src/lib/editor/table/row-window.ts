// The rows of a scrolled list worth drawing: those in view and a few on either side.
export function rowWindow(scrollTop: number, viewHeight: number, count: number, rowHeight: number, overscan: number): { first: number; last: number } {
  const first = Math.max(0, Math.floor(scrollTop / rowHeight) - overscan);
  const last = Math.min(count, Math.ceil((scrollTop + viewHeight) / rowHeight) + overscan);
  return { first, last };
}
