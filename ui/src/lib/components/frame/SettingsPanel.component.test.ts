import { render, screen } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { setTransport } from '$lib/shell';
import { notifications } from '$lib/services/notifications.svelte';
import { SETTINGS_KEY } from '$lib/services/settings';
import { fakeShell } from '$lib/services/test-support';
import SettingsPanel from './SettingsPanel.svelte';

const REFUSED = 'Failed to store secret: Object does not exist at path “/org/freedesktop/secrets/collection/login”';

afterEach(() => {
  localStorage.clear();
  setTransport(null);
  vi.restoreAllMocks();
});

describe('settings panel with a secret store that refuses', () => {
  it('saves the user name and says in one sentence that the password was not stored', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    for (const toast of [...notifications.toasts]) notifications.dismiss(toast.id);
    fakeShell({ 'secret.get': () => null, 'secret.set': () => Promise.reject(REFUSED) });
    const user = userEvent.setup();
    const { container } = render(SettingsPanel);
    await user.type(await screen.findByLabelText('Username on Gdtf-share'), 'me@example.org');
    await user.type(container.querySelector<HTMLInputElement>('#gdtf-password')!, 'pw');
    await user.click(screen.getByRole('button', { name: 'save config' }));

    await vi.waitFor(() => expect(notifications.toasts).toHaveLength(1));
    expect(notifications.toasts.map((toast) => [toast.variant, toast.message])).toEqual([
      ['error', "The user name and settings were saved, but the password was not stored: the desktop's keyring refused it or its prompt was cancelled."]
    ]);
    const saved = JSON.parse(localStorage.getItem(SETTINGS_KEY)!);
    expect(saved).toMatchObject({ gdtfName: 'me@example.org' });
    expect(Object.values(saved)).not.toContain('pw');
    expect(logged).toHaveBeenCalledWith('[settings] The secret store did not take the password:', REFUSED);
  });
});
