// A field of a record read from a file, as text for a list: records may lack fields or hold
// other kinds of values than the format says.
export function displayText(value: unknown): string {
  if (typeof value === 'string') return value;
  return value === undefined || value === null || typeof value === 'object' ? '' : String(value);
}
