// Brings an MVR archive into the open show: the native import with live progress, the
// fixture types looked up, and the scene rebuilt from the resulting show document.
import type { SceneManager } from '$lib/editor/core';
import { loadShowDocument } from '$lib/editor/show-document/load';
import { Channel, invoke } from '$lib/shell';
import { markLoadStep } from '../load-marks';
import type { Notice } from '../notice';
import { mvrImportProgress } from './progress.svelte';
import type { ImportMvrResult, MvrImportProgress } from './records';
import { buildShowDocument, distinctFixtureSpecs, type ImportFolders, type SpecTable } from './show-document';

async function resolveSpecs(specs: string[], dir: string | undefined): Promise<SpecTable> {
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

// The native answer, and what the user is to be told of the show built from it.
export interface ImportedMvr {
  result: ImportMvrResult;
  notices: Notice[];
}

// Rebuilds the open show from an archive being read with the same folders.
export async function importMvr(
  read: Promise<ImportMvrResult>,
  sceneManager: SceneManager,
  folders: ImportFolders = {},
  showName = 'Imported Show'
): Promise<ImportedMvr> {
  try {
    const result = await read;
    markLoadStep('import answer');
    if (!result.success) return { result, notices: [] };
    const table = await resolveSpecs(distinctFixtureSpecs(result.objects ?? []), folders.gdtfOutputDir);
    const document = buildShowDocument(result, showName, folders, table);
    markLoadStep('show document');
    const { notices } = await loadShowDocument(sceneManager, document, (completed, total) =>
      mvrImportProgress.set({ stage: 'building', completed, total })
    );
    return { result, notices };
  } finally {
    mvrImportProgress.clear();
  }
}
