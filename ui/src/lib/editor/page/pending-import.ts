// The MVR archive the show list left for a new show: read once the show's record is found,
// kept waiting in session storage until the editor has built it into that show.
import { notifications } from '$lib/services/notifications.svelte';
import { startEditorImport, type StartedImport } from '$lib/services/mvr-import/editor-import';
import { pendingMvrPath } from '$lib/services/mvr_file';
import { deleteShow, type ShowRecord } from '$lib/services/show_index';

export function startPendingMvrImport(showId: string): StartedImport | null {
  const path = pendingMvrPath.forShow(showId);
  return path === null ? null : startEditorImport(path);
}

// Nothing waits once the import is in the show.
export const pendingMvrImportBuilt = () => pendingMvrPath.clear();

// A failed import leaves the show made for it empty: that show leaves the list, and its
// archive waits no more. A show that has a file of its own is kept.
export async function removeShowOfFailedImport(record: ShowRecord): Promise<void> {
  pendingMvrPath.clear();
  if (record.jsonUrl) return;
  const removed = await deleteShow(record.id);
  if (removed.success) {
    notifications.info(`The show "${record.name}" made for this import was removed from the show list`);
  } else {
    notifications.error(`The show "${record.name}" made for this import could not be removed from the show list: ${removed.error}`);
  }
}
