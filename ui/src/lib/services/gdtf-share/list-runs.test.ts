import { describe, expect, it } from 'vitest';
import { listRuns } from './list-runs';

const revision = (rid: number, fixture = `Spot ${rid}`) => ({
  rid,
  fixture,
  manufacturer: 'Maker',
  revision: 'r',
  creationDate: null,
  lastModified: 5,
  uploader: 'U',
  rating: '4',
  version: '1',
  creator: null,
  uuid: null,
  filesize: 10,
  modes: [{ name: 'Basic', dmxfootprint: 8 }, { name: 'Full', dmxfootprint: null }]
});
const list = (count: number, fixture?: (rid: number) => string) => Array.from({ length: count }, (_, i) => revision(i + 1, fixture?.(i + 1)));

const asBytes = (text: string) => new TextEncoder().encode(text).buffer;

// The runs and the rest, as read run by run from the text or from its bytes.
function read(text: string | ArrayBuffer, runLength = 100) {
  const runs: unknown[][] = [];
  const reading = listRuns(text, runLength);
  for (let run = reading.next(); ; run = reading.next()) {
    if (run.done) return { runs, rest: run.value };
    runs.push(run.value);
  }
}

// What a whole parse gives, in runs of `runLength`.
function expected(text: string, runLength = 100) {
  const { list: all, ...answer } = JSON.parse(text);
  const runs: unknown[][] = [];
  for (let at = 0; all && at < all.length; at += runLength) runs.push(all.slice(at, at + runLength));
  return { runs, rest: { ...answer, listed: all !== undefined } };
}

describe('reading a list in runs', () => {
  it.each([
    ['a long list', { result: true, timestamp: 1733000000, list: list(345) }],
    ['names holding what stands between revisions', { result: true, list: list(250, (rid) => `Odd ,{"rid":${rid}}]} ’ name`) }],
    ['an error after the list', { result: true, timestamp: 1, list: list(201), error: 'partial' }],
    ['a list of one run', { result: true, list: list(100) }],
    ['an empty list', { result: true, list: [] }],
    ['a refusal', { result: false, error: 'Non autorisé. Veuillez vous connecter.' }],
    ['revisions without their rid first', { result: true, list: list(250).map(({ rid, ...rest }) => ({ ...rest, rid })) }],
    ['a refusal holding revisions', { result: false, list: list(250) }],
    ['names beyond ASCII on either side of a cut', { result: true, list: list(301, (rid) => (rid % 100 < 2 ? `Lyre ${'é’🎭'.repeat(rid)}` : `Spot ${rid}`)) }]
  ])('reads %s as a whole parse would, from its text and from its bytes', (_, answer) => {
    const text = JSON.stringify(answer);
    for (const form of [text, asBytes(text)]) {
      const { runs, rest } = read(form);
      expect({ runs, rest }).toEqual(expected(text));
      expect(runs.every((run) => run.length <= 100)).toBe(true);
    }
  });

  it('refuses a text that is no JSON, wherever its fault lies', () => {
    const text = JSON.stringify({ result: true, list: list(250) });
    for (const broken of [`${text}x`, text.slice(0, -5), text.replace('"rid":180,', '"rid":180,,')]) {
      expect(() => read(broken)).toThrow();
      expect(() => read(asBytes(broken))).toThrow();
    }
  });
});
