// The settings record in local storage; every reader takes a missing key as its default.
import { errorText } from './errors';
import { salvageObjectMembers } from './json-salvage';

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

// A damaged record is one that could not be read whole: its `record` holds the fields that
// could, and `problem` says what was wrong.
export type StoredSettings =
  | { state: 'missing' }
  | { state: 'damaged'; record: AppSettings; problem: string }
  | { state: 'valid'; record: AppSettings };

const TEXT = { type: 'string', said: 'a text' } as const;
const FLAG = { type: 'boolean', said: 'true or false' } as const;
const FIELD_TYPES: Record<string, typeof TEXT | typeof FLAG> = {
  userName: TEXT,
  userEmail: TEXT,
  dataDirectory: TEXT,
  connectGdtf: FLAG,
  gdtfName: TEXT,
  gdtfPassword: TEXT
};

// Takes the known fields of the wrong type out of the record; answers what was wrong with them.
function typeProblems(record: AppSettings): string[] {
  const problems: string[] = [];
  for (const [key, value] of Object.entries(record)) {
    const expected = Object.hasOwn(FIELD_TYPES, key) ? FIELD_TYPES[key] : undefined;
    if (expected === undefined || typeof value === expected.type) continue;
    problems.push(`"${key}" is not ${expected.said}`);
    delete record[key];
  }
  return problems;
}

function parseRecord(text: string): StoredSettings {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (error) {
    const record: AppSettings = salvageObjectMembers(text);
    const problems = [`the record is cut short or not valid JSON (${errorText(error)})`, ...typeProblems(record)];
    return { state: 'damaged', record, problem: problems.join(', ') };
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) {
    return { state: 'damaged', record: {}, problem: 'the record is not an object' };
  }
  const record = { ...(value as AppSettings) };
  const problems = typeProblems(record);
  return problems.length === 0 ? { state: 'valid', record } : { state: 'damaged', record, problem: problems.join(', ') };
}

export function readStoredSettings(): StoredSettings {
  let text: string | null;
  try {
    text = localStorage.getItem(SETTINGS_KEY);
  } catch (error) {
    return { state: 'damaged', record: {}, problem: errorText(error) };
  }
  return text === null ? { state: 'missing' } : parseRecord(text);
}

// The fields of the stored record that could be read.
function readableRecord(): AppSettings {
  const stored = readStoredSettings();
  return stored.state === 'missing' ? {} : stored.record;
}

// What to tell the user when the stored record could not be read whole, or null.
export function settingsReadProblem(): string | null {
  const stored = readStoredSettings();
  return stored.state === 'damaged' ? `The settings could not be read: ${stored.problem}; the data folder is unchanged` : null;
}

export function writeSettings(record: AppSettings): void {
  localStorage.setItem(SETTINGS_KEY, JSON.stringify(record));
}

export function getDataDirectory(): string {
  const folder = readableRecord().dataDirectory;
  return typeof folder === 'string' ? folder : '';
}

export function isDataDirectoryConfigured(): boolean {
  return getDataDirectory() !== '';
}

// Sets `dataDirectory` and keeps every other field that could be read.
export function storeDataDirectory(folder: string): void {
  writeSettings({ ...readableRecord(), dataDirectory: folder });
}
