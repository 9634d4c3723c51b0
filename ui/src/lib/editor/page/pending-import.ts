import { pendingMvrPath } from '$lib/services/mvr_file';

// Takes the MVR archive the show list left for this editor, once.
export function takePendingMvrImport(): string | null {
  const path = pendingMvrPath.get();
  if (path === null) return null;
  pendingMvrPath.clear();
  return path;
}
