// The browser page's downloads: one revision, or the selection one after another, into the
// fixture folder and the user fixture library.
import { checkDataDirectoryReady, getGdtfFilesDirectory } from '../data_directory';
import { notifications } from '../notifications.svelte';
import { addDownloadedFixture } from '../user-library/library';
import { gdtfShareClient } from './client';
import type { GdtfRevision } from './records';
import { downloadFileName, withoutSearchText } from './revision-text';

export type DownloadController = ReturnType<typeof createDownloadController>;

export function createDownloadController(getRevisions: () => GdtfRevision[], client = gdtfShareClient) {
  let isDownloading = $state(false);
  let downloadModalOpen = $state(false);
  let bulkDownloadModalOpen = $state(false);
  let selectedRevision = $state<GdtfRevision | undefined>(undefined);
  let downloadProgress = $state({ current: 0, total: 0 });

  // The download folder, or null after the toast when the data folder is not usable.
  async function downloadFolder(): Promise<string | null> {
    const readiness = await checkDataDirectoryReady();
    if (!readiness.ready) {
      notifications.error(`Download unavailable: ${readiness.error} — check data directory in settings.`);
      return null;
    }
    const folder = getGdtfFilesDirectory();
    if (!folder) notifications.error('Cannot determine download path — check data directory in settings.');
    return folder;
  }

  // True when the file was downloaded and handed to the library.
  async function download(revision: GdtfRevision, folder: string): Promise<{ ok: boolean; error?: string }> {
    const answer = await client.downloadFile(revision.rid, `${folder}/${downloadFileName(revision)}`);
    if (!answer.result || !answer.filePath) return { ok: false, error: answer.error };
    await addDownloadedFixture(withoutSearchText(revision), answer.filePath);
    return { ok: true };
  }

  function handleDownload(revision: GdtfRevision): void {
    selectedRevision = revision;
    downloadModalOpen = true;
  }

  async function confirmDownload(): Promise<void> {
    const revision = selectedRevision;
    if (!revision) return;
    const folder = await downloadFolder();
    if (!folder) {
      downloadModalOpen = false;
      return;
    }
    isDownloading = true;
    downloadModalOpen = false;
    const outcome = await download(revision, folder);
    isDownloading = false;
    if (outcome.ok) notifications.success(`GDTF downloaded: ${revision.fixture}`);
    else notifications.error(`Download failed: ${outcome.error}`);
    selectedRevision = undefined;
  }

  function handleBulkDownload(selectedRids: Set<number>): void {
    if (selectedRids.size === 0) notifications.info('No fixture selected');
    else bulkDownloadModalOpen = true;
  }

  async function confirmBulkDownload(selectedRids: Set<number>, onDone: () => void): Promise<void> {
    if (selectedRids.size === 0) return;
    const folder = await downloadFolder();
    if (!folder) {
      bulkDownloadModalOpen = false;
      return;
    }
    bulkDownloadModalOpen = false;
    isDownloading = true;
    const rids = [...selectedRids];
    downloadProgress = { current: 0, total: rids.length };
    let succeeded = 0;
    let failed = 0;
    for (const [index, rid] of rids.entries()) {
      downloadProgress = { current: index + 1, total: rids.length };
      const revision = getRevisions().find((candidate) => candidate.rid === rid);
      const outcome = revision ? await download(revision, folder) : { ok: false, error: 'revision no longer in the list' };
      if (outcome.ok) succeeded += 1;
      else {
        failed += 1;
        console.error(`Download error RID ${rid}:`, outcome.error);
      }
    }
    isDownloading = false;
    if (failed === 0) notifications.success(`Download complete: ${succeeded} fixture${succeeded > 1 ? 's' : ''} added to library`);
    else notifications.info(`Download complete: ${succeeded} succeeded, ${failed} failed`);
    onDone();
  }

  return {
    get isDownloading() {
      return isDownloading;
    },
    get downloadModalOpen() {
      return downloadModalOpen;
    },
    set downloadModalOpen(value: boolean) {
      downloadModalOpen = value;
    },
    get bulkDownloadModalOpen() {
      return bulkDownloadModalOpen;
    },
    set bulkDownloadModalOpen(value: boolean) {
      bulkDownloadModalOpen = value;
    },
    get selectedRevision() {
      return selectedRevision;
    },
    get downloadProgress() {
      return downloadProgress;
    },
    handleDownload,
    confirmDownload,
    handleBulkDownload,
    confirmBulkDownload
  };
}
