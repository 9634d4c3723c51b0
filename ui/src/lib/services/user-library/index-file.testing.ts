import { installShellDouble, type ShellDouble } from '$lib/shell/testing';
import { SETTINGS_KEY } from '../settings';

// A data folder whose user library index holds the given content, as the file says it.
export function serveLibraryIndex(content: unknown): ShellDouble {
  localStorage.setItem(SETTINGS_KEY, JSON.stringify({ dataDirectory: '/home/u/data' }));
  return installShellDouble({
    commands: { read_user_library: () => ({ success: true, content: JSON.stringify(content) }) }
  });
}
