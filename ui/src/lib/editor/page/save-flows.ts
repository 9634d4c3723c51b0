// Saving the open show, saving a copy of it, the auto-save tick, and leaving the editor: by
// Exit, by closing its window or by a load of another page.
import { errorText } from '$lib/services/errors';
import { notifications } from '$lib/services/notifications.svelte';
import { addShow, changeShow, copyShowRecord, type ShowRecord } from '$lib/services/show-index';
import { editorRoute } from '$lib/services/shows-controller.svelte';
import type { SceneManager } from '../core';
import type { FileOperation } from '../managers/file-manager.svelte';
import { serializeShow } from '../show-document';
import type { ChangedFileChoice } from './changed-file-question.svelte';

// What the flows read of the editor page and hand back to it.
export interface EditorPageState {
  sceneManager(): SceneManager | null;
  record(): ShowRecord | null;
  // Whether the show index holds the record: an imported show joins it at its first save.
  isListed(): boolean;
  markListed(): void;
  loadError(): string | null;
  busy(): boolean; // an import or a show load runs
  openSaveAsModal(): void;
  isSaveAsModalOpen(): boolean;
  // Asks what to do about the show's file, changed on disk since it was loaded or last written.
  askAboutChangedFile(fileName: string): Promise<ChangedFileChoice | null>;
  // Loads another page in place of the editor, which has asked what it had to ask.
  loadPage(url: string): void;
  // Goes ahead with the window's close or the other page's load that the editor held.
  letThrough(): void;
}

// The file manager's failures, in the words of the step that met them.
const FILE_FAILURES: Record<FileOperation, string> = { save: 'Save failed', saveAsJSON: 'Save As failed', loadFromJSON: 'Could not load show file' };

export const fileFailureText = (operation: FileOperation, error: unknown) => `${FILE_FAILURES[operation]}: ${errorText(error)}`;

export const SAVING_DISABLED = 'Show failed to load — saving is disabled to protect the file on disk.';
export const LEAVE_QUESTION = 'Unsaved changes — Save before leaving?';

export function createSaveFlows(page: EditorPageState) {
  let saving = false;

  function refusedAfterFailedLoad(): boolean {
    if (page.loadError() === null) return false;
    notifications.error(SAVING_DISABLED);
    return true;
  }

  // Writes the show's file; a file changed on disk since it was loaded or last written is
  // written over only when the user says so, and the other answers write nothing.
  async function writeShowFile(sceneManager: SceneManager, record: ShowRecord, askForFile: boolean): Promise<boolean> {
    for (let overwrite = false; ; overwrite = true) {
      const document = serializeShow(sceneManager, record);
      const outcome = await sceneManager.saveShow(document, { overwrite, showId: record.id, askForFile });
      if (outcome !== 'file-changed') return outcome === 'written';
      const choice = await page.askAboutChangedFile(sceneManager.files.currentFileName ?? '');
      if (choice === 'copy') page.openSaveAsModal();
      if (choice === 'reload') page.loadPage(editorRoute(record.id));
      if (choice !== 'overwrite') return false;
    }
  }

  // The index gets the file's path when it is new to it; the rest of the record stays as the
  // index holds it, with what other windows wrote there. A record it does not hold yet joins it
  // now that its file is written.
  async function recordSave(sceneManager: SceneManager, record: ShowRecord, announce: boolean): Promise<boolean> {
    const path = sceneManager.getCurrentFilePath();
    const changes: Partial<ShowRecord> = path && path !== record.jsonUrl ? { jsonUrl: path } : {};
    const modified = new Date().toISOString();
    const listed = page.isListed();
    if (listed ? await changeShow(record.id, changes) : await addShow({ ...record, ...changes, modified })) {
      Object.assign(record, changes, { modified });
      if (!listed) page.markListed();
      if (announce) notifications.success('Show saved');
      return true;
    }
    // Until the index holds the file's path, reopening the show would not find its file.
    sceneManager.files.markDirty();
    notifications.error('Scene saved, but the shows index could not be updated — retry saving.', {
      action: { label: 'Retry', fn: () => handleSave() }
    });
    return false;
  }

  // `askForFile` false: a show without a file gets one in the shows folder without the dialog.
  // `announce` false: a save that another message already reports says nothing unless it fails.
  async function handleSave({ askForFile = true, announce = true }: { askForFile?: boolean; announce?: boolean } = {}): Promise<boolean> {
    const sceneManager = page.sceneManager();
    const record = page.record();
    if (!sceneManager || !record || refusedAfterFailedLoad() || saving) return false;
    saving = true;
    try {
      return (await writeShowFile(sceneManager, record, askForFile)) && (await recordSave(sceneManager, record, announce));
    } catch (error) {
      console.error('[handleSave] Save failed:', error);
      notifications.error(`Save failed: ${errorText(error)}`, { action: { label: 'Retry', fn: () => handleSave() } });
      return false;
    } finally {
      saving = false;
    }
  }

  async function openSaveAs(): Promise<void> {
    if (!page.sceneManager() || !page.record() || refusedAfterFailedLoad() || page.isSaveAsModalOpen()) return;
    if (await handleSave()) page.openSaveAsModal();
  }

  async function confirmSaveAs(name: string, description: string): Promise<void> {
    const sceneManager = page.sceneManager();
    const record = page.record();
    if (!sceneManager || !record || saving) return;
    saving = true;
    let copy: ShowRecord;
    let path: string | null;
    try {
      copy = copyShowRecord(record, name, description);
      path = await sceneManager.saveShowAs(serializeShow(sceneManager, copy), copy.id);
      if (path === null) return;
      copy.jsonUrl = path;
    } catch (error) {
      console.error('[confirmSaveAs] Save As failed:', error);
      notifications.error(`Save As failed: ${errorText(error)}`);
      return;
    } finally {
      saving = false;
    }
    await addVariantToIndex(copy);
  }

  async function addVariantToIndex(copy: ShowRecord): Promise<void> {
    if (saving) return;
    saving = true;
    const retry = { label: 'Retry', fn: () => addVariantToIndex(copy) };
    try {
      if (await addShow(copy)) {
        // Only a copy the index knows becomes the show's file.
        page.sceneManager()?.files.useFile(copy.jsonUrl);
        page.loadPage(editorRoute(copy.id));
      } else {
        notifications.error('Variant saved to disk, but it could not be added to the shows index — retry adding it.', {
          action: retry
        });
      }
    } catch (error) {
      console.error('[confirmSaveAs] Index update failed:', error);
      notifications.error(`Variant saved to disk, but the shows index could not be updated: ${errorText(error)}`, {
        action: retry
      });
    } finally {
      saving = false;
    }
  }

  // Saves only a show that has a file: a new one waits for its first save.
  async function autoSaveTick(): Promise<void> {
    const sceneManager = page.sceneManager();
    if (!sceneManager || page.loadError() !== null || page.busy()) return;
    if (sceneManager.getCurrentFilePath() === null || !sceneManager.hasUnsavedChanges()) return;
    await handleSave();
  }

  // The answers to the question before leaving: Save leaves only when saved.
  const leaveAnswers = (leave: () => void) => [
    { label: 'Save', fn: async () => (await handleSave()) && leave() },
    { label: 'Leave anyway', fn: leave }
  ];

  const unsaved = () => page.sceneManager()?.hasUnsavedChanges() ?? false;

  function handleExit(): void {
    const leave = () => page.loadPage('/shows');
    if (unsaved()) notifications.info(LEAVE_QUESTION, { actions: leaveAnswers(leave) });
    else leave();
  }

  // Before the editor is left another way than by Exit: false when nothing would be lost; else
  // true while the user is asked, and `leave` goes ahead once the answer allows it. The question
  // stands until it is answered; a request meanwhile keeps that one question.
  function askBeforeLeaving(leave: () => void): boolean {
    if (!unsaved()) return false;
    const asking = notifications.toasts.some((toast) => toast.persistent && toast.message === LEAVE_QUESTION);
    if (!asking) {
      notifications.info(LEAVE_QUESTION, {
        persistent: true,
        actions: [...leaveAnswers(leave), { label: 'Cancel', fn: () => {} }]
      });
    }
    return true;
  }

  // The window's close, or a load of another page, that the shell holds while the editor asks.
  const handleLeaveRequest = () => askBeforeLeaving(page.letThrough);

  return { handleSave, openSaveAs, confirmSaveAs, addVariantToIndex, autoSaveTick, handleExit, askBeforeLeaving, handleLeaveRequest };
}

export type SaveFlows = ReturnType<typeof createSaveFlows>;
