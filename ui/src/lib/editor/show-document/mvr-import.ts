// Brings an MVR archive into the open show: the fixture types looked up, and the scene rebuilt
// from the show document built of the native import's answer.
import { markLoadStep } from '$lib/services/load-marks';
import type { Notice } from '$lib/services/notice';
import { resolveFixtureSpecs } from '$lib/services/mvr-import/import';
import { mvrImportProgress } from '$lib/services/mvr-import/progress.svelte';
import type { ImportMvrResult } from '$lib/services/mvr-import/records';
import { buildShowDocument, distinctFixtureSpecs, type ImportFolders } from '$lib/services/mvr-import/show-document';
import type { SceneManager } from '../core';
import { loadShowDocument } from './load';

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
    const table = await resolveFixtureSpecs(distinctFixtureSpecs(result.objects ?? []), folders.gdtfOutputDir);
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
