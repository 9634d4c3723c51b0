import { startEditorImport, type StartedImport } from '$lib/services/mvr-import/editor-import';
import { pendingMvrPath } from '$lib/services/mvr_file';

// Takes the MVR archive the show list left for this editor, once, and starts reading it.
export function startPendingMvrImport(): StartedImport | null {
  const path = pendingMvrPath.get();
  if (path === null) return null;
  pendingMvrPath.clear();
  return startEditorImport(path);
}
