// How a call's arguments and its answer cross the bridge: as JSON text, with at most
// one Uint8Array standing in the text as {"$bytes": true} and travelling beside it.
const BYTES_MARKER = '$bytes';

type Args = Record<string, unknown>;

const isBytes = (value: unknown): value is Uint8Array | ArrayBuffer =>
  value instanceof Uint8Array || value instanceof ArrayBuffer;

const asUint8Array = (value: Uint8Array | ArrayBuffer) => (value instanceof Uint8Array ? value : new Uint8Array(value));

const isMarker = (value: unknown) =>
  typeof value === 'object' && value !== null && Object.keys(value).length === 1 && (value as Args)[BYTES_MARKER] === true;

// The arguments as JSON text (undefined members dropped, `toJSON` applied) and their bytes.
export function encodeArgs(args: Args): { text: string; bytes: Uint8Array | null } {
  let bytes: Uint8Array | null = null;
  const text = JSON.stringify(args, function (this: Args, key: string, value: unknown) {
    // The value before its `toJSON`: a Buffer would otherwise arrive as a list of numbers.
    const original = this[key];
    if (!isBytes(original)) return value;
    if (bytes) throw new Error('A call carries bytes in one argument only');
    bytes = asUint8Array(original);
    return { [BYTES_MARKER]: true };
  });
  return { text, bytes };
}

// The answer of its JSON text, its bytes put where the text marks them.
export function decodeAnswer(text: string, bytes: ArrayBuffer | null): unknown {
  const answer = JSON.parse(text) as unknown;
  if (!bytes) return answer;
  if (isMarker(answer)) return new Uint8Array(bytes);
  const record = answer as Args;
  const key = Object.keys(record).find((name) => isMarker(record[name]));
  if (key !== undefined) record[key] = new Uint8Array(bytes);
  return record;
}

// The arguments as the native side reads them, bytes kept as a Uint8Array: what a
// test double is handed, so it sees what crosses.
export function plainArgs(args: Args): Args {
  const { text, bytes } = encodeArgs(args);
  return JSON.parse(text, (_key, value: unknown) => (isMarker(value) && bytes ? bytes : value)) as Args;
}
