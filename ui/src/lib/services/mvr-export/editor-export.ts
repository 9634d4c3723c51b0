// The editor's "Export MVR" action: runs the export of the open show and says what the user is
// to be told of it.
import { getDataLayout } from '../data-layout';
import { errorText } from '../errors';
import type { Notice } from '../notice';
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

function exportNotices(result: ExportMvrResult): Notice[] {
  if (!result.success) return [{ kind: 'error', text: `Export failed: ${result.error ?? 'unknown error'}` }];
  const notices: Notice[] = [{ kind: 'success', text: `MVR exported: ${exportedFileName(result.filePath)}` }];
  if (result.missingGdtf.length > 0) {
    notices.push({ kind: 'info', text: missingAssetsText(result.missingGdtf) });
    console.warn('[export_mvr] missing assets:', result.missingGdtf);
  }
  if (result.notWritten?.length) {
    notices.push({ kind: 'info', text: notWrittenText(result.notWritten) });
    console.warn('[export_mvr] not written:', result.notWritten);
  }
  return notices;
}

// None when there is no show or the user cancelled the file dialog.
export async function exportOpenShow(sceneManager: ExportableScene | null, showRecord: { name?: string } | null): Promise<Notice[]> {
  if (!sceneManager || !showRecord) return [];
  const layout = getDataLayout(getDataDirectory());
  try {
    const result = await exportSceneToMvr(
      sceneManager,
      showRecord,
      { gdtfDir: layout.gdtfFiles, mvrDir: layout.showsMVR, files3dDir: layout.files3d }
    );
    return result ? exportNotices(result) : [];
  } catch (error) {
    return [{ kind: 'error', text: `Export failed: ${errorText(error)}` }];
  }
}
