// What the settings panel reads, saves and tests.
import { invoke } from '$lib/shell';
import { errorText } from './errors';
import { loadGdtfPassword, migrateLegacyGdtfPassword, saveGdtfPassword } from './gdtf-password';
import { DEFAULT_SETTINGS, readStoredSettings, writeSettings, type AppSettings } from './settings';

export interface SettingsForm {
  record: AppSettings;
  password: string;
}

// A stored record replaces the defaults whole, and a damaged one fills them with the fields
// that could be read; the password comes from the secret store.
export async function loadSettingsForm(): Promise<SettingsForm> {
  await migrateLegacyGdtfPassword();
  const stored = readStoredSettings();
  if (stored.state === 'damaged') console.error('Error loading settings from localStorage:', stored.problem);
  const read = stored.state === 'valid' ? stored.record : { ...DEFAULT_SETTINGS, ...(stored.state === 'damaged' ? stored.record : {}) };
  const { gdtfPassword: legacy, ...record } = read;
  if (typeof legacy === 'string' && legacy !== '') return { record, password: legacy };
  try {
    return { record, password: await loadGdtfPassword() };
  } catch (error) {
    console.error('Could not read the password from the secret store:', errorText(error));
    return { record, password: '' };
  }
}

// What the panel says when the secret store does not take the password.
const keyringRefused = (what: string) =>
  `The user name and settings were saved, but ${what}: the desktop's keyring refused it or its prompt was cancelled.`;

// Writes the record without any password; gives the sentence saying that the secret store did
// not take the password (its own text goes to the console), or null.
// While the store cannot take the password, a password the stored record still holds from
// older versions stays there: it is the only copy.
export async function saveSettingsForm({ record, password }: SettingsForm): Promise<string | null> {
  const { gdtfPassword: _dropped, ...clean } = record;
  try {
    await saveGdtfPassword(password);
  } catch (error) {
    const stored = readStoredSettings();
    const legacy = stored.state === 'missing' ? undefined : stored.record.gdtfPassword;
    writeSettings(legacy === undefined ? clean : { ...clean, gdtfPassword: legacy });
    console.error('[settings] The secret store did not take the password:', errorText(error));
    return keyringRefused(password === '' ? 'the stored password was not removed' : 'the password was not stored');
  }
  writeSettings(clean);
  return null;
}

interface GdtfLoginResponse {
  result: boolean;
  notice?: string;
  error?: string;
}

export interface ConnectionTestResult {
  failed: boolean;
  text: string;
}

export async function testGdtfConnection(email: string, password: string): Promise<ConnectionTestResult> {
  try {
    const answer = await invoke<GdtfLoginResponse>('test_gdtf_connection', { email, password });
    if (answer.result) return { failed: false, text: `✓ Connection successful!: ${answer.notice ?? ''}` };
    return { failed: true, text: answer.error || 'Connection failed. Please check your credentials.' };
  } catch (error) {
    console.error('GDTF connection test error:', errorText(error));
    return { failed: true, text: 'Error: Unknown error occurred' };
  }
}
