// Shows what a service or an editor step handed back for the user.
import type { Notice } from '$lib/services/notice';
import { notifications } from '$lib/services/notifications.svelte';

export function showNotices(notices: readonly Notice[]): void {
  for (const { kind, text, action } of notices) notifications[kind](text, action ? { action } : undefined);
}
