// The announcement feed of the home page. A feed that fails in any way shows nothing.
import { opener } from '$lib/shell';
import { DEFAULT_ANNOUNCEMENTS_URL } from './announcements-address.js';

export interface AnnouncementEntry {
  id: string;
  type: string;
  message: string;
  url?: string;
}

export const ANNOUNCEMENTS_URL: string = import.meta.env.VITE_ANNOUNCEMENTS_URL || DEFAULT_ANNOUNCEMENTS_URL;
export const FEED_TIMEOUT_MS = 4000;
export const FEED_LENGTH = 3;

// Keeps the fields the page shows; a link outside the opener's schemes is dropped.
function toEntry(value: unknown): AnnouncementEntry | null {
  if (typeof value !== 'object' || value === null) return null;
  const { id, type, message, url } = value as Record<string, unknown>;
  if (typeof id !== 'string' || typeof type !== 'string' || typeof message !== 'string') return null;
  const entry: AnnouncementEntry = { id, type, message };
  if (typeof url === 'string' && opener.isOpenableUrl(url)) entry.url = url;
  return entry;
}

export function parseFeed(body: unknown): AnnouncementEntry[] {
  if (!Array.isArray(body)) return [];
  return body
    .slice(0, FEED_LENGTH)
    .map(toEntry)
    .filter((entry): entry is AnnouncementEntry => entry !== null);
}

export async function fetchAnnouncements(
  url: string = ANNOUNCEMENTS_URL,
  fetcher: typeof fetch = fetch
): Promise<AnnouncementEntry[]> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), FEED_TIMEOUT_MS);
  try {
    const reply = await fetcher(url, { signal: abort.signal });
    if (!reply.ok) return [];
    return parseFeed(await reply.json());
  } catch {
    return [];
  } finally {
    clearTimeout(timer);
  }
}

const TYPE_STYLES: Record<string, { label: string; dot: string }> = {
  release: { label: 'New release', dot: 'bg-violet-500' },
  info: { label: 'Info', dot: 'bg-blue-500' },
  tip: { label: 'Tip', dot: 'bg-amber-500' }
};

export function announcementStyle(type: string): { label: string; dot: string } {
  return TYPE_STYLES[type] ?? { label: type, dot: 'bg-gray-400' };
}
