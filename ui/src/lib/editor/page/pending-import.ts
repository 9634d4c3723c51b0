// The MVR archive the show list left for a new show: read once the editor has the show's
// record, kept waiting in session storage until the show it was built into is in the list.
import { pendingMvrPath } from '$lib/services/mvr-file';
import type { ShowRecord } from '$lib/services/show-index';
import { startEditorImport, type StartedImport } from '../show-document/mvr-import-step';

// The record of the new show that an archive waits for; the index holds it only once the
// show's document is written.
export const pendingImportRecord = (showId: string): ShowRecord | null => pendingMvrPath.recordFor(showId);

export function startPendingMvrImport(showId: string): StartedImport | null {
  const path = pendingMvrPath.forShow(showId);
  return path === null ? null : startEditorImport(path);
}

// Nothing waits once the show is in the list, or once its import failed (the list never had it).
export const forgetPendingMvrImport = () => pendingMvrPath.clear();
