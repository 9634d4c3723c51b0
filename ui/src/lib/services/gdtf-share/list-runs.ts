// Reads a revision list's JSON text run by run, so that the first revisions can be used
// before the whole text is read. The native side writes each revision compactly, `rid` its
// first key, and `{"rid":` cannot stand inside a JSON text (its quote would end the text), so
// every `,{"rid":` of the answer stands between two revisions of its list. A text that does
// not read that way is read whole. A long text arrives as its UTF-8 bytes: those are cut
// where the text would be (the cuts are plain ASCII) and only each run is decoded.
import type { AnswerText } from '$lib/shell';
import type { GdtfListResponse, GdtfRevision } from './records';

const BETWEEN_REVISIONS = ',{"rid":';
const BETWEEN_BYTES = new TextEncoder().encode(BETWEEN_REVISIONS);
const OPENING_BRACE = BETWEEN_BYTES[1];

export type ListRest = Omit<GdtfListResponse, 'list'> & { listed: boolean };

// The answer's text as the reader sees it: where the next `,{"rid":` from `from` stands (-1
// when none does), and the text from `from` to `to` (or to the end).
interface ListText {
  between(from: number): number;
  text(from: number, to?: number): string;
}

const stringText = (text: string): ListText => ({
  between: (from) => text.indexOf(BETWEEN_REVISIONS, from),
  text: (from, to) => text.slice(from, to)
});

// Looks for the pattern's brace, which comes far less often than its comma.
function bytesBetween(bytes: Uint8Array, from: number): number {
  for (let at = bytes.indexOf(OPENING_BRACE, from + 1); at !== -1; at = bytes.indexOf(OPENING_BRACE, at + 1)) {
    let matched = 0;
    while (matched < BETWEEN_BYTES.length && bytes[at - 1 + matched] === BETWEEN_BYTES[matched]) matched++;
    if (matched === BETWEEN_BYTES.length) return at - 1;
  }
  return -1;
}

function bytesText(buffer: ArrayBuffer): ListText {
  const bytes = new Uint8Array(buffer);
  const decoder = new TextDecoder();
  return { between: (from) => bytesBetween(bytes, from), text: (from, to) => decoder.decode(bytes.subarray(from, to)) };
}

function* readWhole(text: ListText, runLength: number): Generator<GdtfRevision[], ListRest, void> {
  const { list, ...rest } = JSON.parse(text.text(0)) as GdtfListResponse;
  for (let at = 0; list && at < list.length; at += runLength) yield list.slice(at, at + runLength);
  return { ...rest, listed: list !== undefined };
}

// Where the `count`-th `,{"rid":` after `from` stands; -1 when there are fewer.
function nthBetween(text: ListText, from: number, count: number): number {
  let at = from - 1;
  for (let found = 0; found < count; found++) {
    at = text.between(at + 1);
    if (at === -1) return -1;
  }
  return at;
}

// Yields each run of `runLength` revisions in order, and answers the rest of the answer;
// throws when the text is no JSON.
export function* listRuns(answer: AnswerText, runLength: number): Generator<GdtfRevision[], ListRest, void> {
  const text = typeof answer === 'string' ? stringText(answer) : bytesText(answer);
  // The first run with what stands before the list, the last with what follows it.
  let end = nthBetween(text, 0, runLength);
  if (end === -1) return yield* readWhole(text, runLength);
  const first = JSON.parse(`${text.text(0, end)}]}`) as GdtfListResponse;
  if (!first.result || !Array.isArray(first.list) || first.list.length !== runLength) return yield* readWhole(text, runLength);
  const { list, ...before } = first;
  yield list;
  for (let from = end + 1; ; from = end + 1) {
    end = nthBetween(text, from, runLength);
    if (end === -1) {
      const { list: revisions, ...after } = JSON.parse(`{"list":[${text.text(from)}`) as GdtfListResponse;
      yield revisions ?? [];
      return { ...before, ...after, listed: true };
    }
    yield JSON.parse(`[${text.text(from, end)}]`) as GdtfRevision[];
  }
}
