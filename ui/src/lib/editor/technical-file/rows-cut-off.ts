// The object rows of a scene table that its block cannot show: a row whose bottom lies below
// the block's bottom edge (cut mid-row included) is left out, on the page and in the PDF.
export interface RowsCutOff {
  cut: number;
  total: number;
}

const TOLERANCE_PX = 0.5;

export function rowsCutOff(box: Element): RowsCutOff {
  const bottom = box.getBoundingClientRect().bottom;
  const rows = [...box.querySelectorAll('tr[data-uuid]')];
  return { cut: rows.filter((row) => row.getBoundingClientRect().bottom > bottom + TOLERANCE_PX).length, total: rows.length };
}

export const overflowTitle = ({ cut, total }: RowsCutOff) => `Table overflows — ${cut} of ${total} rows not shown — resize block`;
