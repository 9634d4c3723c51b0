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

  it.each([
    ['no password kept anywhere else', null, '{"gdtfName":"me"}'],
    ['the older password left in the record stays there', '{"gdtfName":"old","gdtfPassword":"old-pw"}', '{"gdtfName":"me","gdtfPassword":"old-pw"}']
  ])('still writes the record when the secret store fails, and tells why: %s', async (_name, before, after) => {
    setUp(before);
    fakeShell({ 'secret.get': () => null, 'secret.set': () => Promise.reject('No secret service') });
    expect(await saveSettingsForm({ record: { gdtfName: 'me' }, password: 'new-pw' })).toBe('No secret service');
    expect(storage.getItem(SETTINGS_KEY)).toBe(after);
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
