// The settings record in local storage; every reader takes a missing key as its default.
export const SETTINGS_KEY = 'kalverin_settings';

export interface AppSettings {
  userName?: string;
  userEmail?: string;
  dataDirectory?: string;
  connectGdtf?: boolean;
  gdtfName?: string;
  [key: string]: unknown;
}

export const DEFAULT_SETTINGS: Required<Pick<AppSettings, 'userName' | 'userEmail' | 'dataDirectory' | 'connectGdtf' | 'gdtfName'>> = {
  userName: '',
  userEmail: '',
  dataDirectory: '',
  connectGdtf: false,
  gdtfName: ''
};

export type StoredSettings =
  | { state: 'missing' }
  | { state: 'invalid'; error: unknown }
  | { state: 'valid'; record: AppSettings };

export function readStoredSettings(): StoredSettings {
  const text = localStorage.getItem(SETTINGS_KEY);
  if (text === null) return { state: 'missing' };
  try {
    const value: unknown = JSON.parse(text);
    if (typeof value === 'object' && value !== null && !Array.isArray(value)) {
      return { state: 'valid', record: value as AppSettings };
    }
    return { state: 'invalid', error: new Error('The settings record is not an object') };
  } catch (error) {
    return { state: 'invalid', error };
  }
}

export function writeSettings(record: AppSettings): void {
  localStorage.setItem(SETTINGS_KEY, JSON.stringify(record));
}

export function getDataDirectory(): string {
  const stored = readStoredSettings();
  const folder = stored.state === 'valid' ? stored.record.dataDirectory : undefined;
  return typeof folder === 'string' ? folder : '';
}

export function isDataDirectoryConfigured(): boolean {
  return getDataDirectory() !== '';
}

// Sets `dataDirectory` and keeps every other key; an unreadable record is replaced by a fresh one.
export function storeDataDirectory(folder: string): void {
  const stored = readStoredSettings();
  if (stored.state === 'invalid') {
    console.error('Error saving settings: replacing an unreadable record:', stored.error);
  }
  const base = stored.state === 'valid' ? stored.record : {};
  writeSettings({ ...base, dataDirectory: folder });
}
