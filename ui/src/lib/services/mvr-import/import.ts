// The native MVR import: the archive read with live progress, and the fixture types it names
// looked up in the folder it wrote them to.
import { Channel, invoke } from '$lib/shell';
import { mvrImportProgress } from './progress.svelte';
import type { ImportMvrResult, MvrImportProgress } from './records';
import type { ImportFolders, SpecTable } from './show-document';

// Each GDTFSpec's file in the folder; an empty table when the folder cannot be searched.
export async function resolveFixtureSpecs(specs: string[], dir: string | undefined): Promise<SpecTable> {
  if (specs.length === 0 || !dir) return {};
  try {
    return await invoke<SpecTable>('resolve_gdtf_specs', { dir, specs });
  } catch (error) {
    console.warn('[mvrImport] GDTF spec resolution failed; using literal paths:', error);
    return {};
  }
}

// The native import with live progress: the archive read and its files written to the
// folders. It needs no scene, so it may run while the editor is still starting.
export async function readMvrArchive(filePath: string, folders: ImportFolders = {}): Promise<ImportMvrResult> {
  const onProgress = new Channel<MvrImportProgress>();
  onProgress.onmessage = (message) => mvrImportProgress.set(message);
  try {
    return await invoke<ImportMvrResult>('import_mvr', {
      filePath,
      gdtfOutputDir: folders.gdtfOutputDir,
      mvrOutputDir: folders.mvrOutputDir ?? null,
      modelsOutputDir: folders.modelsOutputDir ?? null,
      onProgress
    });
  } finally {
    onProgress.close();
  }
}
