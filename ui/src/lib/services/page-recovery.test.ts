import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installShellDouble, type ShellDouble } from '$lib/shell/testing';
import { noteUnsavedShow, recoveryNotice, showRecoveryNotice, takeEndedPageNotice, UNSAVED_SHOW_KEY } from './page-recovery';
import { memoryStorage } from './test_support';

let session: Storage;
let shell: ShellDouble;

beforeEach(() => {
  session = memoryStorage();
  vi.stubGlobal('sessionStorage', session);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  shell = installShellDouble();
});
afterEach(() => {
  shell.uninstall();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('after the web process ended', () => {
  it.each([
    ['crashed', 'Main Rig', 'Unsaved changes lost',
      'The page stopped unexpectedly and was reloaded. The show "Main Rig" had unsaved changes, which are lost; open it again to continue from its last save.'],
    ['memory', '', 'Unsaved changes lost',
      'The page ran out of memory and was reloaded. The open show had unsaved changes, which are lost; open it again to continue from its last save.'],
    ['crashed', null, 'Page reloaded', 'The page stopped unexpectedly and was reloaded. No show had unsaved changes; nothing was lost.']
  ])('%s with the note %j says %s', (reason, note, title, message) => {
    expect(recoveryNotice(reason, note)).toEqual({ title, message });
  });

  it('takes the reason out of the address and the note out of storage', () => {
    noteUnsavedShow('Main Rig');
    expect(session.getItem(UNSAVED_SHOW_KEY)).toBe('Main Rig');
    const taken = takeEndedPageNotice('kalverin://app/?webProcessEnded=crashed');
    expect(taken).toEqual({ notice: recoveryNotice('crashed', 'Main Rig'), address: '/' });
    expect(session.getItem(UNSAVED_SHOW_KEY)).toBeNull();
    expect(takeEndedPageNotice('kalverin://app/shows?x=1')).toBeNull();
  });

  it('a note dropped when the show was saved or left tells nothing was lost', () => {
    noteUnsavedShow('Main Rig');
    noteUnsavedShow(null);
    expect(takeEndedPageNotice('kalverin://app/?webProcessEnded=crashed')?.notice.title).toBe('Page reloaded');
  });

  it('shows the notice as a warning dialog', async () => {
    await showRecoveryNotice(recoveryNotice('crashed', 'Main Rig'));
    expect(shell.dialogCalls).toEqual([
      { dialog: 'message', args: expect.objectContaining({ title: 'Unsaved changes lost', kind: 'warning' }) }
    ]);
  });
});
