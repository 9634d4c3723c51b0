import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installShellDouble, type ShellDouble } from '$lib/shell/testing';
import { noteShowWriting, noteUnsavedShow, recoveryNotice, showRecoveryNotice, takeEndedPageNotice, UNSAVED_SHOW_KEY } from './page-recovery';
import { memoryStorage } from './test-support';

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

const LOST_MESSAGE = (show: string) =>
  `The page stopped unexpectedly and was reloaded. ${show} had unsaved changes, which are lost; open it again to continue from its last save.`;

describe('after the web process ended', () => {
  // The file /shows/rig.json is at version v1 in the double.
  it.each([
    ['crashed', { name: 'Main Rig' }, 'Unsaved changes lost', LOST_MESSAGE('The show "Main Rig"')],
    ['memory', { name: '' }, 'Unsaved changes lost',
      'The page ran out of memory and was reloaded. The open show had unsaved changes, which are lost; open it again to continue from its last save.'],
    ['crashed', null, 'Page reloaded', 'The page stopped unexpectedly and was reloaded. No show had unsaved changes; nothing was lost.'],
    ['crashed', { name: 'Main Rig', writing: { path: '/shows/rig.json', version: 'v1' } }, 'Page reloaded',
      'The page stopped unexpectedly and was reloaded. The show "Main Rig" had just been saved to /shows/rig.json; nothing was lost.'],
    ['crashed', { name: 'Main Rig', writing: { path: '/shows/rig.json', version: 'v0' } }, 'Unsaved changes lost', LOST_MESSAGE('The show "Main Rig"')],
    ['crashed', { name: 'Main Rig', writing: { path: '/shows/gone.json', version: 'v1' } }, 'Unsaved changes lost', LOST_MESSAGE('The show "Main Rig"')]
  ])('%s with the note %j says %s', async (reason, note, title, message) => {
    shell.fs.write('/shows/rig.json', '{}');
    expect(await recoveryNotice(reason, note)).toEqual({ title, message });
  });

  it('takes the reason out of the address and the note out of storage', async () => {
    noteUnsavedShow('Main Rig');
    const taken = takeEndedPageNotice('kalverin://app/?webProcessEnded=crashed');
    expect(taken?.address).toBe('/');
    expect(await taken?.notice).toEqual(await recoveryNotice('crashed', { name: 'Main Rig' }));
    expect(session.getItem(UNSAVED_SHOW_KEY)).toBeNull();
    expect(takeEndedPageNotice('kalverin://app/shows?x=1')).toBeNull();
  });

  it.each([
    ['a note dropped when the show was saved or left', () => (noteUnsavedShow('Main Rig'), noteUnsavedShow(null)), null],
    ['a write noted without unsaved changes', () => noteShowWriting({ path: '/a', version: 'v1' }), null],
    ['a write noted, then a change after it', () => (noteUnsavedShow('R'), noteShowWriting({ path: '/a', version: 'v1' }), noteShowWriting(null)), { name: 'R' }],
    ['a write noted', () => (noteUnsavedShow('R'), noteShowWriting({ path: '/a', version: 'v1' })), { name: 'R', writing: { path: '/a', version: 'v1' } }],
    ['the note of an earlier version', () => session.setItem(UNSAVED_SHOW_KEY, 'Main Rig'), { name: 'Main Rig' }]
  ])('%s is read as %j', async (_, steps, note) => {
    steps();
    const taken = takeEndedPageNotice('kalverin://app/?webProcessEnded=crashed');
    expect(await taken?.notice).toEqual(await recoveryNotice('crashed', note));
  });

  it('shows the notice as a warning dialog', async () => {
    await showRecoveryNotice(await recoveryNotice('crashed', { name: 'Main Rig' }));
    expect(shell.dialogCalls).toEqual([
      { dialog: 'message', args: expect.objectContaining({ title: 'Unsaved changes lost', kind: 'warning' }) }
    ]);
  });
});
