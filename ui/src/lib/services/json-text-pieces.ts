// The text of JSON.stringify(value, null, 2), given out in pieces as it is built: the
// members of the top object and the elements of its lists are written one by one, so a large
// document is never held as one text.
const INDENT = 2;
const PIECE_LENGTH = 1 << 20;
// Values this deep are written whole.
const STREAMED_DEPTH = 2;

const isContainer = (value: unknown): value is object =>
  Array.isArray(value) || Object.prototype.toString.call(value) === '[object Object]';

const isOmitted = (value: unknown) => value === undefined || typeof value === 'function' || typeof value === 'symbol';

function withToJson(value: unknown, key: string): unknown {
  const toJSON = (value as { toJSON?: unknown } | null | undefined)?.toJSON;
  return typeof toJSON === 'function' ? toJSON.call(value, key) : value;
}

// The members JSON writes: a list's every element, an object's keys whose values it keeps.
function* membersOf(container: object): Generator<[key: string | null, value: unknown]> {
  if (Array.isArray(container)) {
    for (let index = 0; index < container.length; index++) yield [null, withToJson(container[index], String(index))];
    return;
  }
  for (const key of Object.keys(container)) {
    const value = withToJson((container as Record<string, unknown>)[key], key);
    if (!isOmitted(value)) yield [key, value];
  }
}

// Pieces of at least `pieceLength` characters, the last one shorter. Undefined and functions
// are left out of objects and written as null in lists, as JSON.stringify does.
export function* jsonTextPieces(value: unknown, pieceLength = PIECE_LENGTH): Generator<string> {
  const pads: string[] = [];
  const pad = (depth: number) => (pads[depth] ??= ' '.repeat(INDENT * depth));
  let buffer = '';

  function* put(text: string): Generator<string> {
    buffer += text;
    if (buffer.length < pieceLength) return;
    yield buffer;
    buffer = '';
  }

  // `resolved` is the value after its toJSON, which JSON.stringify applies to `value` itself.
  function* write(resolved: unknown, depth: number): Generator<string> {
    if (depth >= STREAMED_DEPTH || !isContainer(resolved)) {
      const text = isOmitted(resolved) ? 'null' : JSON.stringify(resolved, null, INDENT);
      yield* put(depth === 0 ? text : text.replaceAll('\n', `\n${pad(depth)}`));
      return;
    }
    const [open, close] = Array.isArray(resolved) ? ['[', ']'] : ['{', '}'];
    yield* put(open);
    let count = 0;
    for (const [key, member] of membersOf(resolved)) {
      yield* put(`${count === 0 ? '' : ','}\n${pad(depth + 1)}${key === null ? '' : `${JSON.stringify(key)}: `}`);
      yield* write(member, depth + 1);
      count += 1;
    }
    yield* put(count === 0 ? close : `\n${pad(depth)}${close}`);
  }

  yield* write(withToJson(value, ''), 0);
  if (buffer !== '') yield buffer;
}
