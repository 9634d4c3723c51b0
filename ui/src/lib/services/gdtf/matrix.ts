import type { GdtfPosition } from './document';

type Rows = [number[], number[], number[]];

function rowsFromText(text: string): Rows | null {
  const groups = text.match(/\{[^}]*\}/g) ?? [];
  if (groups.length !== 4) return null;
  const rows = groups.map((group) => group.slice(1, -1).split(',').map((piece) => Number.parseFloat(piece.trim())));
  if (rows.some((row) => row.length !== 4 || row.some(Number.isNaN))) return null;
  return rows.slice(0, 3) as Rows;
}

function rowsFromList(list: unknown[]): Rows | null {
  if (list.length !== 4) return null;
  if (!list.every((row) => Array.isArray(row) && row.length === 4)) return null;
  return (list as unknown[][]).slice(0, 3).map((row) => row.map(Number)) as Rows;
}

// The local transform of a position, column-major; the fourth row is always (0, 0, 0, 1).
export function extractMatrix(position: GdtfPosition): number[] | null {
  if (!position) return null;
  const rows = typeof position === 'string' ? rowsFromText(position) : Array.isArray(position) ? rowsFromList(position) : null;
  if (!rows) return null;
  const [r0, r1, r2] = rows;
  return [0, 1, 2, 3].flatMap((c) => [r0[c], r1[c], r2[c], c === 3 ? 1 : 0]);
}

// The translation of a position given as rows; every other form sits at the origin.
export function extractTranslation(position: GdtfPosition): [number, number, number] {
  if (!Array.isArray(position) || position.length < 4 || !Array.isArray(position[0])) return [0, 0, 0];
  const entry = (row: unknown) => (Array.isArray(row) ? Number(row[3] ?? 0) : 0);
  return [entry(position[0]), entry(position[1]), entry(position[2])];
}
