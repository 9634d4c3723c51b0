import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setTransport } from '$lib/shell';
import { checkDataDirectoryReady, getGdtfFilesDirectory } from './data-directory';
import { GDTF_PASSWORD_KEY, migrateLegacyGdtfPassword } from './gdtf-password';
import { getDataDirectory, isDataDirectoryConfigured, SETTINGS_KEY, settingsReadProblem, storeDataDirectory } from './settings';
import { fakeShell, memoryStorage, secretHandlers } from './test-support';

let storage: Storage;

function useRecord(text: string | null): void {
  storage = memoryStorage(text === null ? {} : { [SETTINGS_KEY]: text });
  vi.stubGlobal('localStorage', storage);
}

const storedRecord = () => JSON.parse(storage.getItem(SETTINGS_KEY) ?? 'null');

beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => {}));
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  setTransport(null);
});

describe('reading the settings record', () => {
  it.each([
    ['no record', null, ''],
    ['not JSON', '{oops', ''],
    ['JSON but not an object', '[1,2]', ''],
    ['no dataDirectory key', '{"gdtfName":"me"}', ''],
    ['an empty dataDirectory', '{"dataDirectory":""}', ''],
    ['a non-text dataDirectory', '{"dataDirectory":7}', ''],
    ['a folder', '{"dataDirectory":"/home/u/plans"}', '/home/u/plans'],
    ['a record cut after its folder', '{"dataDirectory":"/home/u/plans","gdtfNa', '/home/u/plans'],
    ['a record cut inside its folder', '{"gdtfName":"me","dataDirectory":"/home/u/pl', '']
  ])('%s', async (_name, text, folder) => {
    useRecord(text);
    fakeShell({ check_data_directory_structure: () => ({ success: true }) });
    expect(getDataDirectory()).toBe(folder);
    expect(isDataDirectoryConfigured()).toBe(folder !== '');
    expect(getGdtfFilesDirectory()).toBe(folder ? `${folder}/KALVERIN_data/fixture library/gdtf-files` : null);
    expect(await checkDataDirectoryReady()).toEqual(
      folder ? { ready: true } : { ready: false, error: 'Répertoire de données non configuré' }
    );
  });

  it('reports a missing structure as not ready', async () => {
    useRecord('{"dataDirectory":"/home/u/plans"}');
    const calls = fakeShell({ check_data_directory_structure: () => ({ success: false }) });
    expect(await checkDataDirectoryReady()).toEqual({
      ready: false,
      error: "La structure de répertoires n'existe pas"
    });
    expect(calls).toEqual([{ name: 'check_data_directory_structure', args: { rootPath: '/home/u/plans' } }]);
  });
});

// Damaged records: what the user is told, and what setting the folder up again keeps.
describe('a record that cannot be read whole', () => {
  it.each([
    ['no record', null, null, { dataDirectory: '/new' }],
    ['a record with other keys', '{"gdtfName":"me","dataDirectory":"/old","extra":1}', null, { gdtfName: 'me', dataDirectory: '/new', extra: 1 }],
    ['a record cut short', '{"gdtfName":"me","connectGdtf":true,"userName":"An',
      /^the record is cut short or not valid JSON \(.+\)$/, { gdtfName: 'me', connectGdtf: true, dataDirectory: '/new' }],
    ['nothing readable', '{oops', /^the record is cut short or not valid JSON/, { dataDirectory: '/new' }],
    ['fields of the wrong type', '{"gdtfName":"me","connectGdtf":"yes","dataDirectory":7,"extra":[1]}',
      /^"connectGdtf" is not true or false, "dataDirectory" is not a text$/, { gdtfName: 'me', extra: [1], dataDirectory: '/new' }],
    ['a list', '[1,2]', /^the record is not an object$/, { dataDirectory: '/new' }]
  ])('%s', (_name, text, problem, stored) => {
    useRecord(text);
    const told = settingsReadProblem();
    if (problem === null) expect(told).toBeNull();
    else {
      const [, said] = /^The settings could not be read: (.+); the data folder is unchanged$/.exec(told ?? '') ?? [];
      expect(said).toMatch(problem);
    }
    storeDataDirectory('/new');
    expect(storedRecord()).toEqual(stored);
    expect(getDataDirectory()).toBe('/new');
    expect(settingsReadProblem()).toBeNull();
  });

  it('says so when the storage itself cannot be read', () => {
    vi.stubGlobal('localStorage', { getItem: () => { throw new Error('database disk image is malformed'); } });
    expect(settingsReadProblem()).toBe('The settings could not be read: database disk image is malformed; the data folder is unchanged');
    expect(getDataDirectory()).toBe('');
  });
});

describe('migrateLegacyGdtfPassword', () => {
  it.each([
    ['moves the password into an empty store', new Map<string, string>(), 'old-secret'],
    ['keeps a newer password already in the store', new Map([[GDTF_PASSWORD_KEY, 'newer']]), 'newer']
  ])('%s and removes it from the record', async (_name, secrets, expected) => {
    useRecord('{"gdtfName":"me","gdtfPassword":"old-secret"}');
    fakeShell(secretHandlers(secrets));
    await migrateLegacyGdtfPassword();
    expect(secrets.get(GDTF_PASSWORD_KEY)).toBe(expected);
    expect(storedRecord()).toEqual({ gdtfName: 'me' });
  });

  it('keeps the key while the secret store is unavailable, without logging the password', async () => {
    useRecord('{"gdtfPassword":"old-secret"}');
    fakeShell({ 'secret.get': () => null, 'secret.set': () => Promise.reject('No secret service') });
    await migrateLegacyGdtfPassword();
    expect(storedRecord()).toEqual({ gdtfPassword: 'old-secret' });
    expect(JSON.stringify(vi.mocked(console.error).mock.calls)).not.toContain('old-secret');
  });

  it('leaves a record without the key untouched', async () => {
    useRecord('{"gdtfName":"me"}');
    const calls = fakeShell({});
    await migrateLegacyGdtfPassword();
    expect(calls).toEqual([]);
    expect(storedRecord()).toEqual({ gdtfName: 'me' });
  });
});
