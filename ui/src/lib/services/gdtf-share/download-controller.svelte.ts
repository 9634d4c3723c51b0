// The browser page's downloads: one revision, or the selection one after another, into the
// fixture folder and the user fixture library. Its operations hand back what the user is to be
// told; the page shows it.
import { checkDataDirectoryReady, getGdtfFilesDirectory } from '../data-directory';
import type { Notice } from '../notice';
import { addDownloadedFixture } from '../user-library/library';
import { gdtfShareClient } from './client';
import type { GdtfRevision } from './records';
import { downloadFileName, withoutSearchText } from './revision-text';

export type DownloadController = ReturnType<typeof createDownloadController>;

type DownloadOutcome = { state: 'added' } | { state: 'failed' | 'unlisted'; error?: string };

function downloadNotice(revision: GdtfRevision, outcome: DownloadOutcome): Notice {
  if (outcome.state === 'added') return { kind: 'success', text: `GDTF downloaded: ${revision.fixture}` };
  if (outcome.state === 'unlisted') return { kind: 'error', text: `GDTF downloaded: ${revision.fixture}, but ${outcome.error}` };
  return { kind: 'error', text: `Download failed: ${outcome.error}` };
}

export function createDownloadController(getRevisions: () => GdtfRevision[], client = gdtfShareClient) {
  let isDownloading = $state(false);
  let downloadModalOpen = $state(false);
  let bulkDownloadModalOpen = $state(false);
  let selectedRevision = $state<GdtfRevision | undefined>(undefined);
  // The running download's place among those asked for together (one, or the bulk's); none
  // between downloads, so each shows its own.
  const NO_PROGRESS = { current: 0, total: 0 };
  let downloadProgress = $state(NO_PROGRESS);

  // The download folder, or why the data folder is not usable.
  async function downloadFolder(): Promise<{ folder: string } | { refusal: Notice }> {
    const readiness = await checkDataDirectoryReady();
    if (!readiness.ready) return { refusal: { kind: 'error', text: `Download unavailable: ${readiness.error} — check data directory in settings.` } };
    const folder = getGdtfFilesDirectory();
    if (!folder) return { refusal: { kind: 'error', text: 'Cannot determine download path — check data directory in settings.' } };
    return { folder };
  }

  // A download ends added to the library, failed, or written but left out of the library.
  async function download(revision: GdtfRevision, folder: string): Promise<DownloadOutcome> {
    const answer = await client.downloadFile(revision.rid, `${folder}/${downloadFileName(revision)}`);
    if (!answer.result || !answer.filePath) return { state: 'failed', error: answer.error };
    const added = await addDownloadedFixture(withoutSearchText(revision), answer.filePath);
    if (added.success) return { state: 'added' };
    return { state: 'unlisted', error: `not added to the library: ${added.error ?? 'Erreur inconnue'}` };
  }

  function handleDownload(revision: GdtfRevision): void {
    selectedRevision = revision;
    downloadModalOpen = true;
  }

  async function confirmDownload(): Promise<Notice[]> {
    const revision = selectedRevision;
    if (!revision) return [];
    const place = await downloadFolder();
    if ('refusal' in place) {
      downloadModalOpen = false;
      return [place.refusal];
    }
    isDownloading = true;
    downloadModalOpen = false;
    downloadProgress = { current: 1, total: 1 };
    const outcome = await download(revision, place.folder);
    isDownloading = false;
    downloadProgress = NO_PROGRESS;
    selectedRevision = undefined;
    return [downloadNotice(revision, outcome)];
  }

  function handleBulkDownload(selectedRids: Set<number>): Notice[] {
    if (selectedRids.size === 0) return [{ kind: 'info', text: 'No fixture selected' }];
    bulkDownloadModalOpen = true;
    return [];
  }

  // `onDone` gets the rids that reached the library; the failed ones stay selected for a retry.
  async function confirmBulkDownload(selectedRids: Set<number>, onDone: (added: number[]) => void): Promise<Notice[]> {
    if (selectedRids.size === 0) return [];
    const place = await downloadFolder();
    if ('refusal' in place) {
      bulkDownloadModalOpen = false;
      return [place.refusal];
    }
    bulkDownloadModalOpen = false;
    isDownloading = true;
    const rids = [...selectedRids];
    downloadProgress = { current: 0, total: rids.length };
    const added: number[] = [];
    let failed = 0;
    for (const [index, rid] of rids.entries()) {
      downloadProgress = { current: index + 1, total: rids.length };
      const revision = getRevisions().find((candidate) => candidate.rid === rid);
      const outcome: DownloadOutcome = revision ? await download(revision, place.folder) : { state: 'failed', error: 'revision no longer in the list' };
      if (outcome.state === 'added') added.push(rid);
      else {
        failed += 1;
        console.error(`Download error RID ${rid}:`, outcome.error);
      }
    }
    isDownloading = false;
    downloadProgress = NO_PROGRESS;
    onDone(added);
    const succeeded = added.length;
    if (failed === 0) return [{ kind: 'success', text: `Download complete: ${succeeded} fixture${succeeded > 1 ? 's' : ''} added to library` }];
    return [{ kind: 'info', text: `Download complete: ${succeeded} succeeded, ${failed} failed` }];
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
