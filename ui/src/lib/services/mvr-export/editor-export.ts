// The editor's "Export MVR" action: runs the export of the open show and tells the user how it went.
import { getDataLayout } from '../data-layout';
import { errorText } from '../errors';
import { notifications } from '../notifications.svelte';
import { getDataDirectory } from '../settings';
import { exportSceneToMvr, type ExportableScene } from './export';
import type { ExportMvrResult } from './records';

const LISTED_MISSING = 3;

// The first three items, and how many more there are.
function shortList(items: string[], separator: string): string {
  const listed = items.slice(0, LISTED_MISSING).join(separator);
  return items.length > LISTED_MISSING ? `${listed} (+${items.length - LISTED_MISSING} more)` : listed;
}

export const missingAssetsText = (missing: string[]): string =>
  `Missing assets — exported without: ${shortList(missing, ', ')}`;

export const notWrittenText = (notWritten: string[]): string =>
  `Not written to the MVR file: ${shortList(notWritten, '; ')}`;

const exportedFileName = (filePath: string | null) =>
  filePath === null ? 'show.mvr' : filePath.slice(Math.max(filePath.lastIndexOf('/'), filePath.lastIndexOf('\\')) + 1);

function reportExport(result: ExportMvrResult): void {
  if (!result.success) {
    notifications.error(`Export failed: ${result.error ?? 'unknown error'}`);
    return;
  }
  notifications.success(`MVR exported: ${exportedFileName(result.filePath)}`);
  if (result.missingGdtf.length > 0) {
    notifications.info(missingAssetsText(result.missingGdtf));
    console.warn('[export_mvr] missing assets:', result.missingGdtf);
  }
  if (result.notWritten?.length) {
    notifications.info(notWrittenText(result.notWritten));
    console.warn('[export_mvr] not written:', result.notWritten);
  }
}

export async function onExportMVR(sceneManager: ExportableScene | null, showRecord: { name?: string } | null): Promise<void> {
  if (!sceneManager || !showRecord) return;
  const layout = getDataLayout(getDataDirectory());
  try {
    const result = await exportSceneToMvr(
      sceneManager,
      showRecord,
      { gdtfDir: layout.gdtfFiles, mvrDir: layout.showsMVR, files3dDir: layout.files3d }
    );
    if (result) reportExport(result);
  } catch (error) {
    notifications.error(`Export failed: ${errorText(error)}`);
  }
}
