import { pendingMvrPath } from '$lib/services/mvr_file';

// Takes the MVR archive the show list left for this editor and hands it to the import step.
// The import step is not wired in yet: the path is read and cleared.
export function takePendingMvrImport(): void {
  const path = pendingMvrPath.get();
  if (path === null) return;
  pendingMvrPath.clear();
}
