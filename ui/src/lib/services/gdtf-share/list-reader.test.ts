import { afterEach, describe, expect, it, vi } from 'vitest';
import { readListBetweenFrames, RUN, TASK_MS } from './list-reader';
import { getManufacturers, listedRevisions } from './revision-list-reading';

const listText = (count: number, maker: string): string =>
  JSON.stringify({
    result: true,
    timestamp: 7,
    list: Array.from({ length: count }, (_, i) => ({ rid: i + 1, fixture: `Spot ${i} ’`, manufacturer: `${maker} ${i % 3}`, revision: 'r', uploader: 'U', rating: '2', version: '1' }))
  });

// What reading the whole text at once gives.
function wholeRead(text: string) {
  const { list, ...answer } = JSON.parse(text);
  return { ...answer, list: listedRevisions(list), manufacturers: getManufacturers(list) };
}

// The read's answer, and how often it handed the page back its turn (by posting itself a message).
async function breaksOf(read: () => Promise<unknown>): Promise<{ answer: unknown; breaks: number }> {
  const posts = vi.spyOn(MessagePort.prototype, 'postMessage');
  const answer = await read();
  return { answer, breaks: posts.mock.calls.length };
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe('reading the list between frames', () => {
  it('reads a long list, from its text or its bytes, as a whole read would', async () => {
    const text = listText(4 * RUN + 7, 'Société');
    expect(await readListBetweenFrames(text)).toEqual(wholeRead(text));
    expect(await readListBetweenFrames(new TextEncoder().encode(text).buffer)).toEqual(wholeRead(text));
  });

  it.each([
    ['with a break after each run on a slow machine', TASK_MS + 1, 5],
    ['all runs in one task on a fast one', 0, 0]
  ])('reads %s', async (_, msPerLook, breaks) => {
    let clock = 0;
    vi.spyOn(performance, 'now').mockImplementation(() => (clock += msPerLook));
    const text = listText(4 * RUN + 7, 'Acme');
    const read = await breaksOf(() => readListBetweenFrames(text));
    expect(read.answer).toEqual(wholeRead(text));
    expect(read.breaks).toBe(breaks);
  });

  it('passes on an answer without a list, and refuses a text that is no JSON', async () => {
    expect(await readListBetweenFrames('{"result":false,"error":"Non autorisé. Veuillez vous connecter."}')).toEqual({
      result: false,
      error: 'Non autorisé. Veuillez vous connecter.'
    });
    await expect(readListBetweenFrames('<html>')).rejects.toThrow();
    await expect(readListBetweenFrames(new TextEncoder().encode(listText(3 * RUN, 'Acme').slice(0, -3)).buffer)).rejects.toThrow();
  });
});
