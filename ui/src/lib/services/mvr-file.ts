// Picking an MVR archive and handing its path, with the record of the show to be made of it,
// to the editor of that show.
import { dialog } from '$lib/shell';
import { isRecord } from './is-record';
import type { ShowRecord } from './show-index';

export const PENDING_MVR_KEY = 'kalverin:pendingMvrPath';

export async function pickMvrFile(): Promise<string | null> {
  const picked = await dialog.open({ multiple: false, filters: [{ name: 'MVR Files', extensions: ['mvr'] }] });
  return typeof picked === 'string' ? picked : null;
}

// The show the waiting archive was left for: only that show's editor takes it.
export const PENDING_MVR_SHOW_KEY = 'kalverin:pendingMvrShow';
// That show's record, which the index gets only once the show's document is written.
export const PENDING_MVR_RECORD_KEY = 'kalverin:pendingMvrRecord';

function storedRecord(id: string): ShowRecord | null {
  try {
    const record: unknown = JSON.parse(sessionStorage.getItem(PENDING_MVR_RECORD_KEY) ?? 'null');
    return isRecord(record) && record.id === id ? (record as ShowRecord) : null;
  } catch {
    return null;
  }
}

export const pendingMvrPath = {
  get: (): string | null => sessionStorage.getItem(PENDING_MVR_KEY),
  // The waiting archive when it was left for the show `id`.
  forShow: (id: string): string | null =>
    sessionStorage.getItem(PENDING_MVR_SHOW_KEY) === id ? sessionStorage.getItem(PENDING_MVR_KEY) : null,
  // The record of the show `id` when an archive waits for it.
  recordFor: (id: string): ShowRecord | null => (pendingMvrPath.forShow(id) === null ? null : storedRecord(id)),
  set(path: string, record: ShowRecord): void {
    if (path === '') {
      pendingMvrPath.clear();
      return;
    }
    sessionStorage.setItem(PENDING_MVR_KEY, path);
    sessionStorage.setItem(PENDING_MVR_SHOW_KEY, record.id);
    sessionStorage.setItem(PENDING_MVR_RECORD_KEY, JSON.stringify(record));
  },
  clear(): void {
    sessionStorage.removeItem(PENDING_MVR_KEY);
    sessionStorage.removeItem(PENDING_MVR_SHOW_KEY);
    sessionStorage.removeItem(PENDING_MVR_RECORD_KEY);
  }
};

// "C:\rigs\Festival.MVR" and "/home/u/rigs/Festival.mvr" both name the show "Festival".
export function showNameFromMvrPath(path: string): string {
  const file = path.replace(/\\/g, '/').split('/').pop() ?? '';
  return file.replace(/\.mvr$/i, '') || 'Imported Show';
}
