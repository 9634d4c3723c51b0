// Texts of the scene properties and information drawers.
interface Named {
  name: string;
  type: string;
}

const plural = (count: number, word: string) => `${count} ${word}${count === 1 ? '' : 's'}`;

// "None", or "2 objects — Spot 1, Spot 2" with a nameless object shown by its type.
export function selectionSummary(objects: readonly Named[]): string {
  if (objects.length === 0) return 'None';
  return `${plural(objects.length, 'object')} — ${objects.map((object) => object.name || object.type).join(', ')}`;
}

export const autoSaveLine = (minutes: number) => `Saving every ${plural(minutes, 'minute')}`;

// A whole number of at least 1, or null for anything else.
export function parseIntervalMinutes(text: string): number | null {
  const trimmed = text.trim();
  if (!/^\d+$/.test(trimmed)) return null;
  const minutes = Number(trimmed);
  return minutes >= 1 ? minutes : null;
}
