// What a TrueType or OpenType font says of itself in its naming table: its copyright notice
// and its licence. Other font formats (WOFF, WOFF2) keep that table compressed.

// The names read, by their ids in the table; the platforms whose texts are read.
const NAME_IDS = { copyright: 0, licence: 13, licenceUrl: 14 };
const PLATFORM = { macintosh: 1, windows: 3 };
const ENGLISH_WINDOWS = 0x409;
const SFNT_VERSIONS = [0x00010000, 0x4f54544f /* OTTO */, 0x74727565 /* true */];

/** True when the bytes are a TrueType or OpenType font. */
export function isFont(bytes) {
  return bytes.length >= 12 && SFNT_VERSIONS.includes(bytes.readUInt32BE(0));
}

function text(record, bytes) {
  if (record.platform === PLATFORM.macintosh) return bytes.toString('latin1');
  let out = '';
  for (let i = 0; i + 1 < bytes.length; i += 2) out += String.fromCharCode(bytes.readUInt16BE(i));
  return out;
}

/**
 * The font's copyright notice, licence description and licence address (each undefined when
 * the font names none). Throws a RangeError when the tables run past the end of the bytes.
 */
export function fontNames(bytes) {
  const tables = bytes.readUInt16BE(4);
  let table;
  for (let i = 0; i < tables; i++) {
    const entry = 12 + 16 * i;
    if (bytes.toString('latin1', entry, entry + 4) === 'name') table = bytes.readUInt32BE(entry + 8);
  }
  if (table === undefined) return {};
  const count = bytes.readUInt16BE(table + 2);
  const strings = table + bytes.readUInt16BE(table + 4);
  const found = new Map();
  for (let i = 0; i < count; i++) {
    const at = table + 6 + 12 * i;
    const record = { platform: bytes.readUInt16BE(at), language: bytes.readUInt16BE(at + 4), id: bytes.readUInt16BE(at + 6) };
    if (record.platform !== PLATFORM.windows && record.platform !== PLATFORM.macintosh) continue;
    const start = strings + bytes.readUInt16BE(at + 10);
    const end = start + bytes.readUInt16BE(at + 8);
    if (end > bytes.length) throw new RangeError('a name runs past the end of the font');
    // English as Windows writes it first, then whatever else there is.
    const rank = record.platform === PLATFORM.windows && record.language === ENGLISH_WINDOWS ? 0 : 1;
    const held = found.get(record.id);
    if (!held || rank < held.rank) found.set(record.id, { rank, value: text(record, bytes.subarray(start, end)) });
  }
  return Object.fromEntries(Object.entries(NAME_IDS).map(([name, id]) => [name, found.get(id)?.value]));
}
