import { installShellDouble, type ShellDouble } from '$lib/shell/testing';
import { SETTINGS_KEY } from '../settings';

// A data folder whose user library index holds the given content as JSON, or (`raw`) the
// given text itself.
export function serveLibraryIndex(content: unknown, { raw = false } = {}): ShellDouble {
  localStorage.setItem(SETTINGS_KEY, JSON.stringify({ dataDirectory: '/home/u/data' }));
  const text = raw ? String(content) : JSON.stringify(content);
  return installShellDouble({ commands: { read_user_library: () => ({ success: true, content: text }) } });
}
