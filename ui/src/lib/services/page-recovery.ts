// When the web process dies the native side loads the start page again with
// "?webProcessEnded=crashed" (or "=memory"); that page tells the user what happened and
// whether the open show's unsaved changes were lost, from the note the editor keeps while it
// has them: lost unless the save that held them all reached the disk.
import { dialog } from '$lib/shell';
import { versionOf } from './document-file';
import { errorText } from './errors';

export const UNSAVED_SHOW_KEY = 'kalverin:unsavedShow';
const ENDED_PARAM = 'webProcessEnded';

// A write of the show's file whose document holds every unsaved change: once the file is at
// `version`, they are on disk.
export interface ShowWrite {
  path: string;
  version: string;
}

export interface UnsavedNote {
  name: string;
  writing?: ShowWrite;
}

function readNote(): UnsavedNote | null {
  const text = sessionStorage.getItem(UNSAVED_SHOW_KEY);
  if (text === null) return null;
  try {
    const note: unknown = JSON.parse(text);
    if (typeof (note as UnsavedNote | null)?.name === 'string') return note as UnsavedNote;
  } catch {
    // A note of an earlier version: the show's name alone.
  }
  return { name: text };
}

const writeNote = (note: UnsavedNote) => sessionStorage.setItem(UNSAVED_SHOW_KEY, JSON.stringify(note));

// The editor's note: the open show's name while it has unsaved changes, null once it has none
// (or is left on purpose).
export function noteUnsavedShow(name: string | null): void {
  if (name === null) sessionStorage.removeItem(UNSAVED_SHOW_KEY);
  else writeNote({ name });
}

// The write that holds every unsaved change, or null once a change came after it. Only a
// show with unsaved changes has a note to add it to.
export function noteShowWriting(writing: ShowWrite | null): void {
  const note = readNote();
  if (note !== null) writeNote(writing === null ? { name: note.name } : { name: note.name, writing });
}

export interface RecoveryNotice {
  title: string;
  message: string;
}

async function landed(writing: ShowWrite | undefined): Promise<boolean> {
  if (!writing) return false;
  try {
    return (await versionOf(writing.path)) === writing.version;
  } catch (error) {
    console.warn('[pageRecovery] the show file could not be checked:', errorText(error));
    return false;
  }
}

// What to tell after a page whose web process ended for `reason`; `note` is the one that page left.
export async function recoveryNotice(reason: string, note: UnsavedNote | null): Promise<RecoveryNotice> {
  const what =
    reason === 'memory' ? 'The page ran out of memory and was reloaded.' : 'The page stopped unexpectedly and was reloaded.';
  if (note === null) return { title: 'Page reloaded', message: `${what} No show had unsaved changes; nothing was lost.` };
  const show = note.name === '' ? 'The open show' : `The show "${note.name}"`;
  if (await landed(note.writing)) {
    return { title: 'Page reloaded', message: `${what} ${show} had just been saved to ${note.writing!.path}; nothing was lost.` };
  }
  return {
    title: 'Unsaved changes lost',
    message: `${what} ${show} had unsaved changes, which are lost; open it again to continue from its last save.`
  };
}

// On a page loaded after the web process ended: the notice, with the note taken out of
// storage, and the page's address without the reason (so a later reload tells nothing).
export function takeEndedPageNotice(href: string): { notice: Promise<RecoveryNotice>; address: string } | null {
  const url = new URL(href);
  const reason = url.searchParams.get(ENDED_PARAM);
  if (reason === null) return null;
  url.searchParams.delete(ENDED_PARAM);
  const notice = recoveryNotice(reason, readNote());
  noteUnsavedShow(null);
  return { notice, address: url.pathname + url.search + url.hash };
}

export async function showRecoveryNotice(notice: RecoveryNotice): Promise<void> {
  console.warn('[pageRecovery]', notice.message);
  try {
    await dialog.message(notice.message, { title: notice.title, kind: 'warning' });
  } catch (error) {
    console.error('[pageRecovery] the notice could not be shown:', errorText(error));
  }
}
