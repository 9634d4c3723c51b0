import { errorText } from '$lib/services/errors';
import { notifications } from '$lib/services/notifications.svelte';
import { opener } from '$lib/shell';

// Opens a folder with the desktop's default program.
export async function revealExportsFolder(folder: string): Promise<void> {
  try {
    await opener.openPath(folder);
  } catch (error) {
    notifications.error(`Cannot open folder: ${errorText(error)}`);
  }
}
