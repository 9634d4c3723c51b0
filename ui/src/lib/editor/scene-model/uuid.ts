// Random version-4 UUIDs: the environment's generator when present, else one of the same form.
export function newUuid(): string {
  const generator = globalThis.crypto;
  if (typeof generator?.randomUUID === 'function') return generator.randomUUID();
  const bytes = new Uint8Array(16);
  if (typeof generator?.getRandomValues === 'function') generator.getRandomValues(bytes);
  else for (let i = 0; i < bytes.length; i++) bytes[i] = Math.floor(Math.random() * 256);
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

// Records as a file gave them, each with an id of its own: one whose id is missing or already
// taken by an earlier record gets a fresh one, so lists keyed by id never meet a key twice.
export function withOwnIds<T extends { id: string }>(records: readonly T[]): T[] {
  const seen = new Set<string>();
  return records.map((record) => {
    const id = record.id && !seen.has(record.id) ? record.id : newUuid();
    seen.add(id);
    return id === record.id ? record : { ...record, id };
  });
}
