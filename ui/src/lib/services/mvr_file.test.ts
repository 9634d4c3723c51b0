import { afterEach, describe, expect, it, vi } from 'vitest';
import { setTransport } from '$lib/shell';
import { pendingMvrPath, pickMvrFile, PENDING_MVR_KEY, PENDING_MVR_SHOW_KEY, showNameFromMvrPath } from './mvr_file';
import { fakeShell, memoryStorage } from './test_support';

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
  it('keeps the path for the show it was left for; an empty text or clear removes it', () => {
    const session = memoryStorage();
    vi.stubGlobal('sessionStorage', session);
    expect(pendingMvrPath.get()).toBeNull();
    pendingMvrPath.set('/home/u/a.mvr', 'show-a');
    expect([session.getItem(PENDING_MVR_KEY), session.getItem(PENDING_MVR_SHOW_KEY)]).toEqual(['/home/u/a.mvr', 'show-a']);
    expect([pendingMvrPath.get(), pendingMvrPath.forShow('show-a'), pendingMvrPath.forShow('show-b')]).toEqual([
      '/home/u/a.mvr',
      '/home/u/a.mvr',
      null
    ]);
    pendingMvrPath.set('', 'show-a');
    expect([pendingMvrPath.get(), session.getItem(PENDING_MVR_SHOW_KEY)]).toEqual([null, null]);
    pendingMvrPath.set('/home/u/b.mvr', 'show-b');
    pendingMvrPath.clear();
    expect([pendingMvrPath.get(), pendingMvrPath.forShow('show-b')]).toEqual([null, null]);
  });
});
