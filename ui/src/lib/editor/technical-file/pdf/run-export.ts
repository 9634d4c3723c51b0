import { errorText } from '$lib/services/errors';
import { notifications } from '$lib/services/notifications.svelte';
import type { TechnicalFileState } from '../../show-document/records/technical-file';
import type { SceneManager } from '../../core';
import { exportTechnicalFilePdf } from './export-pdf';
import { revealExportsFolder } from './reveal';

// The editor's export: the PDF written, and its outcome as a toast.
export async function runPdfExport(
  technicalFile: TechnicalFileState,
  sceneManager: SceneManager,
  showName: string,
  exportsDir: string
): Promise<void> {
  try {
    const result = await exportTechnicalFilePdf(technicalFile, sceneManager, showName, exportsDir);
    if (!result.ok) {
      notifications.error(`PDF export failed: ${result.error || 'unknown error'}`);
      return;
    }
    notifications.success(`PDF exported — ${result.filename}`, {
      action: { label: 'Reveal in Files', fn: () => revealExportsFolder(exportsDir) }
    });
    const left = result.rowsLeftOut;
    if (left > 0) {
      notifications.info(`${left} table ${left > 1 ? 'rows' : 'row'} left out of the PDF — resize the marked table blocks`);
    }
  } catch (error) {
    notifications.error(`PDF export failed: ${errorText(error)}`);
  }
}
