import { afterEach, describe, expect, it, vi } from 'vitest';
import { announcementStyle, fetchAnnouncements, parseFeed } from './announcements';

const entry = (id: string, extra: Record<string, unknown> = {}) => ({ id, type: 'info', message: `m${id}`, ...extra });

describe('parseFeed', () => {
  it.each([
    ['an object instead of an array', { items: [entry('1')] }, []],
    ['the first three of five', [1, 2, 3, 4, 5].map((n) => entry(String(n))), ['1', '2', '3'].map((id) => entry(id))],
    ['an entry without text fields is left out', [entry('1'), { id: 2, message: {} }], [entry('1')]],
    ['an https link is kept', [entry('1', { url: 'https://example.org/n' })], [entry('1', { url: 'https://example.org/n' })]],
    ['a mailto link is kept', [entry('1', { url: 'mailto:a@b.c' })], [entry('1', { url: 'mailto:a@b.c' })]],
    ['a javascript link is dropped', [entry('1', { url: 'javascript:alert(1)' })], [entry('1')]],
    ['a file link is dropped', [entry('1', { url: 'file:///etc/passwd' })], [entry('1')]]
  ])('%s', (_name, body, expected) => {
    expect(parseFeed(body)).toEqual(expected);
  });
});

describe('fetchAnnouncements', () => {
  afterEach(() => vi.useRealTimers());

  const reply = (status: number, body: unknown) => async () => new Response(JSON.stringify(body), { status });

  it.each([
    ['a feed', reply(200, [entry('1')]), [entry('1')]],
    ['a 404', reply(404, [entry('1')]), []],
    ['an unreadable body', async () => new Response('not json'), []],
    ['no network', async () => Promise.reject(new TypeError('Load failed')), []]
  ])('%s', async (_name, fetcher, expected) => {
    expect(await fetchAnnouncements('https://feed.test/feed.json', fetcher as typeof fetch)).toEqual(expected);
  });

  it('gives up after 4 s', async () => {
    vi.useFakeTimers();
    const hanging = (_url: RequestInfo | URL, init?: RequestInit) =>
      new Promise<Response>((_resolve, reject) => init?.signal?.addEventListener('abort', () => reject(new Error('aborted'))));
    const result = fetchAnnouncements('https://feed.test/feed.json', hanging as typeof fetch);
    vi.advanceTimersByTime(4000);
    expect(await result).toEqual([]);
  });
});

describe('announcementStyle', () => {
  it.each([
    ['release', 'New release', 'bg-violet-500'],
    ['info', 'Info', 'bg-blue-500'],
    ['tip', 'Tip', 'bg-amber-500'],
    ['warning', 'warning', 'bg-gray-400']
  ])('%s', (type, label, dot) => {
    expect(announcementStyle(type)).toEqual({ label, dot });
  });
});
