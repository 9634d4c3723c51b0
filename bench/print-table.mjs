// A table of figures printed as aligned columns: `columns` are [heading, value of a row].
export function printTable(title, columns, rows) {
  console.log(title);
  console.log(columns.map(([heading]) => heading).join('  '));
  for (const row of rows) console.log(columns.map(([heading, value]) => String(value(row)).padStart(heading.length)).join('  '));
}

export const meets = (ok) => (ok ? 'yes' : 'NO');
