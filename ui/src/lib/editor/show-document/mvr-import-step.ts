// The editor's import step: runs the import into the open show and says how it went.
import { getDataLayout } from '$lib/services/data-layout';
import { drawBuiltShow } from '$lib/services/load-marks';
import { errorText } from '$lib/services/errors';
import { readMvrArchive } from '$lib/services/mvr-import/import';
import type { ElementCount, ImportMvrResult } from '$lib/services/mvr-import/records';
import type { ImportFolders } from '$lib/services/mvr-import/show-document';
import type { Notice } from '$lib/services/notice';
import { clearScaleReview } from '$lib/services/scale-review-items';
import { getDataDirectory } from '$lib/services/settings';
import type { SceneManager } from '../core';
import { countFixturesWithoutModel } from '../scene-model/fixture-type-model';
import { importMvr } from './mvr-import';

export interface EditorImportContext {
  sceneManager: SceneManager;
  showName: string;
  // The show is built and drawn: what covered the view while it was built goes.
  onBuilt(): void;
  // Re-reads the page's lists (layers, classes, positions, groups, cameras, patch, views),
  // before the built show is drawn.
  onImported(): void;
  openLibrary(): void;
}

const MAX_SINGLE_WARNINGS = 3;

export function warningToasts(warnings: string[]): string[] {
  if (warnings.length <= MAX_SINGLE_WARNINGS) return warnings;
  return [`${warnings[0]} … and ${warnings.length - 1} more deviations`];
}

// What the file held that the editor keeps for the export without showing it.
export const notUsedText = (notUsed: ElementCount[]): string =>
  `Kept for the MVR export, not shown: ${notUsed.map(({ name, count }) => (count > 1 ? `${name} (${count})` : name)).join(', ')}`;

function importNotices(result: ImportMvrResult, context: EditorImportContext): Notice[] {
  const notices: Notice[] = [{ kind: 'success', text: `MVR imported — ${result.fixtureCount} fixtures, ${result.layerCount} layers` }];
  const info = (text: string) => notices.push({ kind: 'info', text });
  if (result.skippedTypes.length > 0) info(`Skipped unsupported node types: ${result.skippedTypes.join(', ')}`);
  if (result.notUsed?.length) info(notUsedText(result.notUsed));
  for (const warning of warningToasts(result.warnings)) info(warning);
  const withoutModel = countFixturesWithoutModel(context.sceneManager);
  if (withoutModel > 0) {
    notices.push({
      kind: 'info',
      text: `${withoutModel} ${withoutModel > 1 ? 'fixtures' : 'fixture'} loaded with placeholder geometry — open Library to load GDTF models`,
      action: { label: 'Open Library', fn: context.openLibrary }
    });
  }
  return notices;
}

// An archive whose reading has begun, into the data folder's folders.
export interface StartedImport {
  read: Promise<ImportMvrResult>;
  folders: ImportFolders;
}

// Starts reading the archive as soon as it is known; runEditorImport builds the scene from
// it once the editor has one, and reports how the reading went.
export function startEditorImport(path: string): StartedImport {
  clearScaleReview();
  const layout = getDataLayout(getDataDirectory());
  const folders = { gdtfOutputDir: layout.gdtfFiles, mvrOutputDir: layout.showsMVR, modelsOutputDir: layout.files3d };
  const read = readMvrArchive(path, folders);
  // Not a rejection nobody awaits while the editor starts: runEditorImport reports it.
  read.catch(() => {});
  return { read, folders };
}

// Built into the show, or the failure; with what the page tells the user of it.
export type EditorImportOutcome = ({ built: true } | { built: false; failure: string }) & { notices: Notice[] };

const failed = (failure: string): EditorImportOutcome => ({ built: false, failure, notices: [{ kind: 'error', text: failure }] });

// The built show is listed and drawn once (its change told before the frame); it is uncovered
// and its messages handed back once its first frame is drawn.
export async function runEditorImport({ read, folders }: StartedImport, context: EditorImportContext): Promise<EditorImportOutcome> {
  const { sceneManager, showName } = context;
  const releaseFrames = sceneManager.holdFrames();
  try {
    const { result, notices } = await importMvr(read, sceneManager, folders, showName);
    if (!result.success) return failed(`Import failed: ${result.error || 'unknown error'}`);
    sceneManager.showBuilt({ edit: true });
    context.onImported();
    await drawBuiltShow(releaseFrames, sceneManager);
    context.onBuilt();
    return { built: true, notices: [...notices, ...importNotices(result, context)] };
  } catch (error) {
    return failed(`Import failed: ${errorText(error)}`);
  } finally {
    releaseFrames();
  }
}
