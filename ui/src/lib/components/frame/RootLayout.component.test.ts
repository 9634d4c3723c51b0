import { render, screen } from '@testing-library/svelte';
import { createRawSnippet } from 'svelte';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { installShellDouble } from '$lib/shell/testing';
import { reportUnreadableMembers } from '$lib/services/gdtf/type-warnings';
import { trackLoadOutcome } from '$lib/services/gdtf/model-files';
import { notifications } from '$lib/services/notifications.svelte';
import { clearModelLoadFailures } from '$lib/services/scene-object-meshes';
import { SETTINGS_KEY } from '$lib/services/settings';
import RootLayout from './RootLayout.svelte';

const page = createRawSnippet(() => ({ render: () => '<p>page</p>' }));

// happy-dom has no popovers, which the toast stack uses to stand above dialogs.
beforeAll(() => {
  HTMLElement.prototype.showPopover ??= () => {};
  HTMLElement.prototype.hidePopover ??= () => {};
});

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe('damaged settings at start', () => {
  it.each([
    ['with no folder left in them, in the set-up dialog', '{"gdtfName":"me","dataDirectory":"/home/u/pla', 'First time use'],
    ['with their folder still readable, as a toast', '{"dataDirectory":"/home/u/plans","gdtfName":"m', null]
  ])('are reported %s', async (_, record, dialogHeading) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const shell = installShellDouble({ commands: { check_data_directory_structure: () => ({ success: true }) } });
    localStorage.setItem(SETTINGS_KEY, record);
    try {
      render(RootLayout, { children: page });
      const told = await screen.findByText(/^The settings could not be read: the record is cut short or not valid JSON/);
      expect(told.textContent!.trim()).toMatch(/; the data folder is unchanged$/);
      if (dialogHeading) expect(screen.getByText(dialogHeading)).toBeTruthy();
      else expect(screen.queryByText('First time use')).toBeNull();
      expect(localStorage.getItem(SETTINGS_KEY)).toBe(record);
    } finally {
      shell.uninstall();
    }
  });
});

describe('what loads nobody awaits find', () => {
  const failedMember = () => trackLoadOutcome('rig.gdtf|models/gltf/body.glb', 'models/gltf/body.glb', Promise.reject(new Error('gone')));
  it.each([
    ['a fixture type with unreadable members', () => reportUnreadableMembers('/home/u/wall.gdtf', [{ name: 'thumbnail.png', reason: 'bad' }]), '"wall.gdtf": unreadable members left out: thumbnail.png.'],
    ['a model file of a fixture type that fails', failedMember, 'Model failed to load: models/gltf/body.glb']
  ])('is shown as a toast while the frame is up: %s', async (_, happen, text) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const shell = installShellDouble({ commands: { check_data_directory_structure: () => ({ success: true }) } });
    try {
      clearModelLoadFailures();
      const { unmount } = render(RootLayout, { children: page });
      happen();
      expect(await screen.findByText(text)).toBeTruthy();
      unmount();
      clearModelLoadFailures();
      for (const toast of [...notifications.toasts]) notifications.dismiss(toast.id);
      failedMember();
      await new Promise((resolve) => setTimeout(resolve, 0));
      expect(notifications.toasts).toEqual([]);
    } finally {
      shell.uninstall();
    }
  });
});
