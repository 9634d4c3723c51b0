// Number rules shared by the table cells, the setters and the property cards.

// Halves round toward positive infinity; a negative zero comes out as 0.
export function roundTo(value: unknown, decimals = 2): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return 0;
  const factor = 10 ** decimals;
  const rounded = Math.round(value * factor) / factor;
  return rounded === 0 ? 0 : rounded;
}

// Whole numbers as plain integers, others with exactly `decimals` decimals.
export function formatRounded(value: unknown, decimals = 2): string {
  const rounded = roundTo(value, decimals);
  return Number.isInteger(rounded) ? String(rounded) : rounded.toFixed(decimals);
}

// The value when it is a finite number, else the leading decimal number of its text, else 0.
export function toNumber(value: unknown): number {
  if (typeof value === 'number' && Number.isFinite(value)) return value;
  const parsed = Number.parseFloat(String(value ?? ''));
  return Number.isFinite(parsed) ? parsed : 0;
}

// A number truncated toward zero, else the leading base-10 integer of its text, else 0.
export function toInteger(value: unknown): number {
  if (typeof value === 'number') return Number.isFinite(value) ? Math.trunc(value) : 0;
  const parsed = Number.parseInt(String(value ?? ''), 10);
  return Number.isFinite(parsed) ? parsed : 0;
}

export function clamp(value: number, low: number, high: number): number {
  return Math.min(Math.max(value, low), high);
}
