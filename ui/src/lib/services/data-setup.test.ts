import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setTransport } from '$lib/shell';
import { confirmDataFolder, dataFolderNeedsSetup } from './data-setup';
import { SETTINGS_KEY } from './settings';
import { fakeShell, memoryStorage, type FakeHandler } from './test-support';

let storage: Storage;

beforeEach(() => {
  storage = memoryStorage({ [SETTINGS_KEY]: '{"gdtfName":"me"}' });
  vi.stubGlobal('localStorage', storage);
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  setTransport(null);
});

const answer = (value: unknown): FakeHandler => () => value;
const reject: FakeHandler = () => Promise.reject('Failed to create directory "/x": denied');

describe('dataFolderNeedsSetup', () => {
  it.each([
    ['no folder stored', '{}', undefined, true],
    ['structure complete', '{"dataDirectory":"/d"}', answer({ success: true }), false],
    ['structure incomplete', '{"dataDirectory":"/d"}', answer({ success: false }), true],
    ['check rejected', '{"dataDirectory":"/d"}', reject, true]
  ])('%s', async (_name, record, check, expected) => {
    storage.setItem(SETTINGS_KEY, record);
    const calls = fakeShell(check ? { check_data_directory_structure: check } : {});
    expect(await dataFolderNeedsSetup()).toBe(expected);
    expect(calls.map((call) => call.name)).toEqual(check ? ['check_data_directory_structure'] : []);
  });
});

describe('confirmDataFolder', () => {
  it.each([
    ['complete structure: check only', answer({ success: true }), undefined, { ok: true }, ['check']],
    ['missing structure: check then create', answer({ success: false }), answer({ success: true }), { ok: true }, ['check', 'create']],
    [
      'creation refused with a text',
      answer({ success: false }),
      answer({ success: false, error: 'Failed to create directory "/d/KALVERIN_data": Permission denied' }),
      { ok: false, error: 'Failed to create directory "/d/KALVERIN_data": Permission denied' },
      ['check', 'create']
    ],
    [
      'creation refused without a text',
      answer({ success: false }),
      answer({ success: false }),
      { ok: false, error: 'Error creating directory structure' },
      ['check', 'create']
    ],
    ['creation rejected', reject, reject, { ok: false, error: 'Erreur inconnue' }, ['check', 'create']]
  ])('%s', async (_name, check, create, outcome, commands) => {
    const calls = fakeShell({
      check_data_directory_structure: check,
      ...(create ? { create_data_directory_structure: create } : {})
    });
    expect(await confirmDataFolder('/d')).toEqual(outcome);
    expect(calls).toEqual(
      commands.map((command) => ({ name: `${command}_data_directory_structure`, args: { rootPath: '/d' } }))
    );
    const stored = JSON.parse(storage.getItem(SETTINGS_KEY) ?? '{}');
    expect(stored).toEqual(outcome.ok ? { gdtfName: 'me', dataDirectory: '/d' } : { gdtfName: 'me' });
  });

  it('asks for a folder first and calls nothing', async () => {
    const calls = fakeShell({});
    expect(await confirmDataFolder('')).toEqual({ ok: false, error: 'Please select a directory' });
    expect(calls).toEqual([]);
  });
});
