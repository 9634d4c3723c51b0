// Picking an MVR archive and handing its path to the editor of a new show.
import { dialog } from '$lib/shell';

export const PENDING_MVR_KEY = 'kalverin:pendingMvrPath';

export async function pickMvrFile(): Promise<string | null> {
  const picked = await dialog.open({ multiple: false, filters: [{ name: 'MVR Files', extensions: ['mvr'] }] });
  return typeof picked === 'string' ? picked : null;
}

// The show the waiting archive was left for: only that show's editor takes it.
export const PENDING_MVR_SHOW_KEY = 'kalverin:pendingMvrShow';

export const pendingMvrPath = {
  get: (): string | null => sessionStorage.getItem(PENDING_MVR_KEY),
  // The waiting archive when it was left for the show `id`.
  forShow: (id: string): string | null =>
    sessionStorage.getItem(PENDING_MVR_SHOW_KEY) === id ? sessionStorage.getItem(PENDING_MVR_KEY) : null,
  set(path: string, showId: string): void {
    if (path === '') {
      pendingMvrPath.clear();
      return;
    }
    sessionStorage.setItem(PENDING_MVR_KEY, path);
    sessionStorage.setItem(PENDING_MVR_SHOW_KEY, showId);
  },
  clear(): void {
    sessionStorage.removeItem(PENDING_MVR_KEY);
    sessionStorage.removeItem(PENDING_MVR_SHOW_KEY);
  }
};

// "C:\rigs\Festival.MVR" and "/home/u/rigs/Festival.mvr" both name the show "Festival".
export function showNameFromMvrPath(path: string): string {
  const file = path.replace(/\\/g, '/').split('/').pop() ?? '';
  return file.replace(/\.mvr$/i, '') || 'Imported Show';
}
