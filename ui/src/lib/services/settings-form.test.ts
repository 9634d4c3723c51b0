import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setTransport } from '$lib/shell';
import { GDTF_PASSWORD_KEY } from './gdtf-password';
import { SETTINGS_KEY } from './settings';
import { loadSettingsForm, saveSettingsForm, testGdtfConnection } from './settings-form';
import { fakeShell, memoryStorage, secretHandlers } from './test-support';

let storage: Storage;
let secrets: Map<string, string>;

function setUp(record: string | null, stored: Record<string, string> = {}) {
  storage = memoryStorage(record === null ? {} : { [SETTINGS_KEY]: record });
  vi.stubGlobal('localStorage', storage);
  secrets = new Map(Object.entries(stored));
  fakeShell(secretHandlers(secrets));
}

beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => {}));
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  setTransport(null);
});

describe('loadSettingsForm', () => {
  it.each([
    ['no record: the defaults', null, {}, { userName: '', userEmail: '', dataDirectory: '', connectGdtf: false, gdtfName: '' }, ''],
    ['an unreadable record: the defaults', '{oops', {}, { userName: '', userEmail: '', dataDirectory: '', connectGdtf: false, gdtfName: '' }, ''],
    ['a record cut short: the defaults with the fields that could be read', '{"gdtfName":"me","connectGdtf":"x","userEmail":"a@',
      {}, { userName: '', userEmail: '', dataDirectory: '', connectGdtf: false, gdtfName: 'me' }, ''],
    ['a partial record replaces the defaults whole', '{"gdtfName":"me"}', { [GDTF_PASSWORD_KEY]: 'pw' }, { gdtfName: 'me' }, 'pw'],
    ['a legacy password moves to the store', '{"gdtfName":"me","gdtfPassword":"old"}', {}, { gdtfName: 'me' }, 'old']
  ])('%s', async (_name, record, stored, expectedRecord, expectedPassword) => {
    setUp(record, stored);
    expect(await loadSettingsForm()).toEqual({ record: expectedRecord, password: expectedPassword });
  });

  it('logs an unreadable record', async () => {
    setUp('{oops');
    await loadSettingsForm();
    expect(console.error).toHaveBeenCalledWith('Error loading settings from localStorage:', expect.anything());
  });
});

describe('saveSettingsForm', () => {
  it.each([
    ['stores the password apart from the record', 'secret-pw', 'secret-pw'],
    ['an empty password removes the stored one', '', undefined]
  ])('%s', async (_name, password, expected) => {
    setUp('{"dataDirectory":"/d"}', { [GDTF_PASSWORD_KEY]: 'before' });
    const record = { dataDirectory: '/d', gdtfName: 'me', connectGdtf: true, gdtfPassword: 'legacy' };
    expect(await saveSettingsForm({ record, password })).toBeNull();
    expect(storage.getItem(SETTINGS_KEY)).toBe('{"dataDirectory":"/d","gdtfName":"me","connectGdtf":true}');
    expect(secrets.get(GDTF_PASSWORD_KEY)).toBe(expected);
    expect(await loadSettingsForm()).toEqual({
      record: { dataDirectory: '/d', gdtfName: 'me', connectGdtf: true },
      password: password
    });
  });

  const REFUSED = 'Failed to store secret: Object does not exist at path “/org/freedesktop/secrets/collection/login”';
  const NOT_STORED =
    "The user name and settings were saved, but the password was not stored: the desktop's keyring refused it or its prompt was cancelled.";
  const NOT_REMOVED =
    "The user name and settings were saved, but the stored password was not removed: the desktop's keyring refused it or its prompt was cancelled.";
  it.each([
    ['no password kept anywhere else', null, 'new-pw', '{"gdtfName":"me"}', NOT_STORED],
    ['the older password left in the record stays there', '{"gdtfName":"old","gdtfPassword":"old-pw"}', 'new-pw',
      '{"gdtfName":"me","gdtfPassword":"old-pw"}', NOT_STORED],
    ['an emptied password field that the store cannot clear', null, '', '{"gdtfName":"me"}', NOT_REMOVED]
  ])('still writes the record when the secret store refuses, says so plainly and logs the store\'s text: %s', async (_name, before, password, after, said) => {
    setUp(before);
    const refuse = () => Promise.reject(REFUSED);
    fakeShell({ 'secret.get': () => null, 'secret.set': refuse, 'secret.delete': refuse });
    expect(await saveSettingsForm({ record: { gdtfName: 'me' }, password })).toBe(said);
    expect(storage.getItem(SETTINGS_KEY)).toBe(after);
    expect(console.error).toHaveBeenCalledWith('[settings] The secret store did not take the password:', REFUSED);
  });
});

describe('testGdtfConnection', () => {
  it.each([
    ['success with a notice', { result: true, notice: 'Welcome' }, { failed: false, text: '✓ Connection successful!: Welcome' }],
    ['success without a notice', { result: true }, { failed: false, text: '✓ Connection successful!: ' }],
    ['refused with an error', { result: false, error: 'Bad login' }, { failed: true, text: 'Bad login' }],
    ['refused without an error', { result: false }, { failed: true, text: 'Connection failed. Please check your credentials.' }]
  ])('%s', async (_name, answer, expected) => {
    const calls = fakeShell({ test_gdtf_connection: () => answer });
    expect(await testGdtfConnection('me@x', 'pw')).toEqual(expected);
    expect(calls).toEqual([{ name: 'test_gdtf_connection', args: { email: 'me@x', password: 'pw' } }]);
  });

  it('hides a rejection from the panel and logs it', async () => {
    fakeShell({ test_gdtf_connection: () => Promise.reject('Request failed: timeout') });
    expect(await testGdtfConnection('me@x', 'pw')).toEqual({ failed: true, text: 'Error: Unknown error occurred' });
    expect(console.error).toHaveBeenCalledWith('GDTF connection test error:', 'Request failed: timeout');
  });
});
