// Links handed to the desktop's default handler.
import { invoke } from '$lib/shell';
import { errorText } from './errors';

export async function openExternal(url: string): Promise<void> {
  try {
    await invoke('open_external_url', { url });
  } catch (error) {
    console.error('Failed to open external link:', errorText(error));
  }
}
