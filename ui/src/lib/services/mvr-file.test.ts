import { afterEach, describe, expect, it, vi } from 'vitest';
import { setTransport } from '$lib/shell';
import { pendingMvrPath, pickMvrFile, PENDING_MVR_KEY, PENDING_MVR_SHOW_KEY, showNameFromMvrPath } from './mvr-file';
import { createShowRecord } from './show-index';
import { fakeShell, memoryStorage } from './test-support';

afterEach(() => {
  vi.unstubAllGlobals();
  setTransport(null);
});

describe('showNameFromMvrPath', () => {
  it.each([
    ['/home/u/rigs/Festival.MVR', 'Festival'],
    ['C:\\rigs\\Festival.mvr', 'Festival'],
    ['/home/u/rigs/Festival.mvr.mvr', 'Festival.mvr'],
    ['/home/u/rigs/Arena.v2', 'Arena.v2'],
    ['/home/u/rigs/', 'Imported Show'],
    ['/home/u/rigs/.mvr', 'Imported Show']
  ])('%s', (path, name) => {
    expect(showNameFromMvrPath(path)).toBe(name);
  });
});

describe('pickMvrFile', () => {
  it.each([
    ['a picked file', '/home/u/a.mvr', '/home/u/a.mvr'],
    ['a cancel', null, null],
    ['a list', ['/home/u/a.mvr'], null]
  ])('%s', async (_name, answer, expected) => {
    const calls = fakeShell({ 'dialog.open': () => answer });
    expect(await pickMvrFile()).toBe(expected);
    expect(calls[0].args).toEqual({ multiple: false, filters: [{ name: 'MVR Files', extensions: ['mvr'] }] });
  });
});

describe('pendingMvrPath', () => {
  it('keeps the path and the record for the show it was left for; an empty text or clear removes them', () => {
    const session = memoryStorage();
    vi.stubGlobal('sessionStorage', session);
    const a = createShowRecord('a', 'Imported from MVR');
    expect(pendingMvrPath.get()).toBeNull();
    pendingMvrPath.set('/home/u/a.mvr', a);
    expect([session.getItem(PENDING_MVR_KEY), session.getItem(PENDING_MVR_SHOW_KEY)]).toEqual(['/home/u/a.mvr', a.id]);
    expect([pendingMvrPath.get(), pendingMvrPath.forShow(a.id), pendingMvrPath.forShow('show-b')]).toEqual([
      '/home/u/a.mvr',
      '/home/u/a.mvr',
      null
    ]);
    expect([pendingMvrPath.recordFor(a.id), pendingMvrPath.recordFor('show-b')]).toEqual([a, null]);
    pendingMvrPath.set('', a);
    expect([pendingMvrPath.get(), session.getItem(PENDING_MVR_SHOW_KEY), pendingMvrPath.recordFor(a.id)]).toEqual([null, null, null]);
    pendingMvrPath.set('/home/u/b.mvr', createShowRecord('b', ''));
    pendingMvrPath.clear();
    expect([pendingMvrPath.get(), session.length]).toEqual([null, 0]);
  });

  it('gives no record for a path left without one', () => {
    vi.stubGlobal('sessionStorage', memoryStorage({ [PENDING_MVR_KEY]: '/home/u/a.mvr', [PENDING_MVR_SHOW_KEY]: 'show-a' }));
    expect([pendingMvrPath.forShow('show-a'), pendingMvrPath.recordFor('show-a')]).toEqual(['/home/u/a.mvr', null]);
  });
});
