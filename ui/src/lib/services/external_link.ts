// Links handed to the desktop's default handler.
import { invoke, opener } from '$lib/shell';
import { errorText } from './errors';

// The links that `open_external_url` passes on to the opener.
export const isOpenableUrl = opener.isOpenableUrl;

export async function openExternal(url: string): Promise<void> {
  try {
    await invoke('open_external_url', { url });
  } catch (error) {
    console.error('Failed to open external link:', errorText(error));
  }
}
