import { afterEach, describe, expect, it, vi } from 'vitest';
import { setTransport } from '$lib/shell';
import { pendingMvrPath, pickMvrFile, PENDING_MVR_KEY, showNameFromMvrPath } from './mvr_file';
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
  it('stores, reads and clears the path; an empty text removes it', () => {
    const session = memoryStorage();
    vi.stubGlobal('sessionStorage', session);
    expect(pendingMvrPath.get()).toBeNull();
    pendingMvrPath.set('/home/u/a.mvr');
    expect(session.getItem(PENDING_MVR_KEY)).toBe('/home/u/a.mvr');
    expect(pendingMvrPath.get()).toBe('/home/u/a.mvr');
    pendingMvrPath.set('');
    expect(pendingMvrPath.get()).toBeNull();
    pendingMvrPath.set('/home/u/b.mvr');
    pendingMvrPath.clear();
    expect(pendingMvrPath.get()).toBeNull();
  });
});
