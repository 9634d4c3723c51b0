// The object rows of a scene table that its block cannot show: a row whose bottom lies below
// the block's bottom edge (cut mid-row included) is left out, on the page and in the PDF.
export interface RowsCutOff {
  cut: number;
  total: number;
}

const TOLERANCE_PX = 0.5;

// Hides every table row that the block cuts (layer and footer rows too, so no half row is
// drawn) and counts the object rows among them.
export function leaveOutRowsCutOff(box: Element): RowsCutOff {
  const bottom = box.getBoundingClientRect().bottom + TOLERANCE_PX;
  let cut = 0;
  let total = 0;
  for (const row of box.querySelectorAll<HTMLTableRowElement>('tbody tr, tfoot tr')) {
    const out = row.getBoundingClientRect().bottom > bottom;
    row.style.visibility = out ? 'hidden' : '';
    if (!row.hasAttribute('data-uuid')) continue;
    total += 1;
    if (out) cut += 1;
  }
  return { cut, total };
}

export const overflowTitle = ({ cut, total }: RowsCutOff) => `Table overflows — ${cut} of ${total} rows not shown — resize block`;
