// Reads a revision list's JSON text run by run, so that the first revisions can be used
// before the whole text is read. The native side writes each revision compactly, `rid` its
// first key, and `{"rid":` cannot stand inside a JSON text (its quote would end the text), so
// every `,{"rid":` of the answer stands between two revisions of its list. A text that does
// not read that way is read whole.
import type { GdtfListResponse, GdtfRevision } from './records';

const BETWEEN_REVISIONS = ',{"rid":';

export type ListRest = Omit<GdtfListResponse, 'list'> & { listed: boolean };

function readWhole(text: string, runLength: number, onRun: (revisions: GdtfRevision[]) => void): ListRest {
  const { list, ...rest } = JSON.parse(text) as GdtfListResponse;
  for (let at = 0; list && at < list.length; at += runLength) onRun(list.slice(at, at + runLength));
  return { ...rest, listed: list !== undefined };
}

// Calls `onRun` with each run of `runLength` revisions in order, and answers the rest of the
// answer; throws when the text is no JSON.
export function readListInRuns(text: string, runLength: number, onRun: (revisions: GdtfRevision[]) => void): ListRest {
  const cuts: number[] = [];
  for (let at = text.indexOf(BETWEEN_REVISIONS); at !== -1; at = text.indexOf(BETWEEN_REVISIONS, at + 1)) cuts.push(at);
  const count = cuts.length + 1;
  if (count <= runLength) return readWhole(text, runLength, onRun);
  // The first run with what stands before the list, the last with what follows it.
  const first = JSON.parse(`${text.slice(0, cuts[runLength - 1])}]}`) as GdtfListResponse;
  if (!first.result || !Array.isArray(first.list) || first.list.length !== runLength) return readWhole(text, runLength, onRun);
  const { list, ...before } = first;
  onRun(list);
  let last: Omit<GdtfListResponse, 'result'> = {};
  for (let start = runLength; start < count; start += runLength) {
    const from = cuts[start - 1] + 1;
    if (start + runLength >= count) {
      const { list: revisions, ...after } = JSON.parse(`{"list":[${text.slice(from)}`) as GdtfListResponse;
      onRun(revisions ?? []);
      last = after;
    } else {
      onRun(JSON.parse(`[${text.slice(from, cuts[start + runLength - 1])}]`) as GdtfRevision[]);
    }
  }
  return { ...before, ...last, listed: true };
}
