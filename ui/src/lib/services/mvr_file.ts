// Picking an MVR archive and handing its path to the editor of a new show.
import { dialog } from '$lib/shell';

export const PENDING_MVR_KEY = 'kalverin:pendingMvrPath';

export async function pickMvrFile(): Promise<string | null> {
  const picked = await dialog.open({ multiple: false, filters: [{ name: 'MVR Files', extensions: ['mvr'] }] });
  return typeof picked === 'string' ? picked : null;
}

export const pendingMvrPath = {
  get: (): string | null => sessionStorage.getItem(PENDING_MVR_KEY),
  set(path: string): void {
    if (path === '') sessionStorage.removeItem(PENDING_MVR_KEY);
    else sessionStorage.setItem(PENDING_MVR_KEY, path);
  },
  clear: (): void => sessionStorage.removeItem(PENDING_MVR_KEY)
};

// "C:\rigs\Festival.MVR" and "/home/u/rigs/Festival.mvr" both name the show "Festival".
export function showNameFromMvrPath(path: string): string {
  const file = path.replace(/\\/g, '/').split('/').pop() ?? '';
  return file.replace(/\.mvr$/i, '') || 'Imported Show';
}
