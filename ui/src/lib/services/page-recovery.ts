// When the web process dies the native side loads the start page again with
// "?webProcessEnded=crashed" (or "=memory"); that page tells the user what happened and
// whether the open show had unsaved changes, which the editor notes while it has them.
import { dialog } from '$lib/shell';
import { errorText } from './errors';

export const UNSAVED_SHOW_KEY = 'kalverin:unsavedShow';
const ENDED_PARAM = 'webProcessEnded';

// The editor's note: the open show's name while it has unsaved changes, null once it has none
// (or is left on purpose).
export function noteUnsavedShow(name: string | null): void {
  if (name === null) sessionStorage.removeItem(UNSAVED_SHOW_KEY);
  else sessionStorage.setItem(UNSAVED_SHOW_KEY, name);
}

export interface RecoveryNotice {
  title: string;
  message: string;
}

// What to tell after a page whose web process ended for `reason`; `unsavedShow` is the note
// that page left.
export function recoveryNotice(reason: string, unsavedShow: string | null): RecoveryNotice {
  const what =
    reason === 'memory' ? 'The page ran out of memory and was reloaded.' : 'The page stopped unexpectedly and was reloaded.';
  if (unsavedShow === null) return { title: 'Page reloaded', message: `${what} No show had unsaved changes; nothing was lost.` };
  const show = unsavedShow === '' ? 'The open show' : `The show "${unsavedShow}"`;
  return {
    title: 'Unsaved changes lost',
    message: `${what} ${show} had unsaved changes, which are lost; open it again to continue from its last save.`
  };
}

// On a page loaded after the web process ended: the notice, with the note taken out of
// storage, and the page's address without the reason (so a later reload tells nothing).
export function takeEndedPageNotice(href: string): { notice: RecoveryNotice; address: string } | null {
  const url = new URL(href);
  const reason = url.searchParams.get(ENDED_PARAM);
  if (reason === null) return null;
  url.searchParams.delete(ENDED_PARAM);
  const notice = recoveryNotice(reason, sessionStorage.getItem(UNSAVED_SHOW_KEY));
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
