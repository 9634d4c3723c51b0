// The online library's password lives in the desktop's secret store, never in the settings record.
import { secret } from '$lib/shell';
import { errorText } from './errors';
import { readStoredSettings, writeSettings } from './settings';

export const GDTF_PASSWORD_KEY = 'gdtf-share-password';
const LEGACY_PASSWORD_KEY = 'gdtfPassword';

export async function loadGdtfPassword(): Promise<string> {
  return (await secret.getSecret(GDTF_PASSWORD_KEY)) ?? '';
}

// An empty password removes the stored one.
export async function saveGdtfPassword(password: string): Promise<void> {
  if (password === '') await secret.deleteSecret(GDTF_PASSWORD_KEY);
  else await secret.setSecret(GDTF_PASSWORD_KEY, password);
}

// Moves a password left in the settings record by older versions into the secret store.
// A password already in the store is newer and wins. The key stays until the move succeeds.
export async function migrateLegacyGdtfPassword(): Promise<void> {
  const stored = readStoredSettings();
  if (stored.state !== 'valid' || !(LEGACY_PASSWORD_KEY in stored.record)) return;
  const { [LEGACY_PASSWORD_KEY]: legacy, ...rest } = stored.record;
  try {
    if (typeof legacy === 'string' && legacy !== '' && (await secret.getSecret(GDTF_PASSWORD_KEY)) === null) {
      await secret.setSecret(GDTF_PASSWORD_KEY, legacy);
    }
    writeSettings(rest);
  } catch (error) {
    console.error('Failed to move the stored password to the secret store:', errorText(error));
  }
}
