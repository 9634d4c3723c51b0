// The members of a JSON object text that stand whole before the point where the text is cut
// short or goes wrong, as a damaged record still holds them.
const WHITE = /\s*/y;
const STRING = /"(?:[^"\\\u0000-\u001f]|\\(?:["\\/bfnrt]|u[0-9a-fA-F]{4}))*"/y;
const SCALAR = /-?\d+(?:\.\d+)?(?:[eE][+-]?\d+)?|true|false|null/y;

function match(pattern: RegExp, text: string, at: number): string | null {
  pattern.lastIndex = at;
  return pattern.exec(text)?.[0] ?? null;
}

// Where the value starting at `at` ends, or -1 when it does not end in the text.
function valueEnd(text: string, at: number): number {
  const simple = match(STRING, text, at) ?? match(SCALAR, text, at);
  if (simple !== null) return at + simple.length;
  if (text[at] !== '{' && text[at] !== '[') return -1;
  let depth = 0;
  for (let i = at; i < text.length; i++) {
    const string = text[i] === '"' ? match(STRING, text, i) : null;
    if (text[i] === '"' && string === null) return -1;
    if (string !== null) i += string.length - 1;
    else if (text[i] === '{' || text[i] === '[') depth += 1;
    else if ((text[i] === '}' || text[i] === ']') && --depth === 0) return i + 1;
  }
  return -1;
}

const skipWhite = (text: string, at: number) => at + (match(WHITE, text, at)?.length ?? 0);

export function salvageObjectMembers(text: string): Record<string, unknown> {
  const members: Record<string, unknown> = {};
  let at = skipWhite(text, 0);
  if (text[at] !== '{') return members;
  at += 1;
  for (;;) {
    at = skipWhite(text, at);
    const key = match(STRING, text, at);
    if (key === null) return members;
    at = skipWhite(text, at + key.length);
    if (text[at] !== ':') return members;
    at = skipWhite(text, at + 1);
    const end = valueEnd(text, at);
    if (end < 0) return members;
    try {
      members[JSON.parse(key) as string] = JSON.parse(text.slice(at, end));
    } catch {
      return members;
    }
    at = skipWhite(text, end);
    if (text[at] !== ',') return members;
    at += 1;
  }
}
