// Links handed to the desktop's default handler.
import { invoke } from '$lib/shell';
import { errorText } from './errors';

const ALLOWED_SCHEMES = new Set(['http:', 'https:', 'mailto:', 'tel:']);

// The schemes that `open_external_url` passes on to the opener.
export function isOpenableUrl(url: string): boolean {
  try {
    return ALLOWED_SCHEMES.has(new URL(url).protocol);
  } catch {
    return false;
  }
}

export async function openExternal(url: string): Promise<void> {
  try {
    await invoke('open_external_url', { url });
  } catch (error) {
    console.error('Failed to open external link:', errorText(error));
  }
}
