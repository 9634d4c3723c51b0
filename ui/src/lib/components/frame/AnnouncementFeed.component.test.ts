import { render, screen } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import AnnouncementFeed from './AnnouncementFeed.svelte';

afterEach(() => vi.unstubAllGlobals());

describe('announcement feed', () => {
  it('shows entries whose ids repeat', async () => {
    const feed = [
      { id: 'r1', type: 'release', message: 'Version 0.2 is out' },
      { id: 'r1', type: 'tip', message: 'Press ? for the keys' }
    ];
    vi.stubGlobal('fetch', async () => new Response(JSON.stringify(feed)));
    render(AnnouncementFeed);
    expect(await screen.findByText('Press ? for the keys')).toBeTruthy();
    expect(screen.getByText('Version 0.2 is out')).toBeTruthy();
  });
});
