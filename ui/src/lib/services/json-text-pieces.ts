// The text of JSON.stringify(value, null, 2), given out in pieces as it is built: an object's
// members one by one and the elements of its long lists a run at a time, so a large document
// is never held as one text. Each piece is the text one call of JSON.stringify made (or a
// short joint between them), never texts joined together: a writer encodes each as it is.
// Elements of a list written by one call of JSON.stringify.
const RUN = 256;

const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  Object.prototype.toString.call(value) === '[object Object]' && typeof (value as { toJSON?: unknown }).toJSON !== 'function';

// JSON.stringify(wrapper, null, 2) without the `open` and `close` texts the wrapper adds around it.
const inside = (wrapper: unknown, open: number, close: number) => {
  const text = JSON.stringify(wrapper, null, 2);
  return text.slice(open, text.length - close);
};

// One member of the top object as it stands there: `  "key": value`, empty when JSON leaves it out.
const memberText = (key: string, value: unknown) => inside({ [key]: value }, '{\n'.length, '\n}'.length);

// A run of a list's elements as they stand in a list that is a member of the top object.
const runText = (elements: unknown[]) => inside([elements], '[\n  [\n'.length, '\n  ]\n]'.length);

export function* jsonTextPieces(value: unknown): Generator<string> {
  if (!isPlainObject(value)) {
    yield JSON.stringify(value, null, 2);
    return;
  }
  let members = 0;
  for (const [key, member] of Object.entries(value)) {
    const long = Array.isArray(member) && member.length > RUN;
    const text = long ? `  ${JSON.stringify(key)}: [` : memberText(key, member);
    if (text === '') continue;
    yield `${members === 0 ? '{' : ','}\n`;
    yield text;
    members += 1;
    for (let start = 0; long && start < member.length; start += RUN) {
      yield start === 0 ? '\n' : ',\n';
      yield runText(member.slice(start, start + RUN));
    }
    if (long) yield '\n  ]';
  }
  yield members === 0 ? '{}' : '\n}';
}
