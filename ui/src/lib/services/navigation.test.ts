import { describe, expect, it } from 'vitest';
import { getNavEntries, navEntriesFromRoutes } from './navigation';

describe('navigation entries', () => {
  it('lists the page routes without parameters or private segments', () => {
    const files = [
      '/src/routes/+page.svelte',
      '/src/routes/about/+page.svelte',
      '/src/routes/docs/_draft/+page.svelte',
      '/src/routes/help/index/+page.svelte',
      '/src/routes/shows/[slug]/+page.svelte',
      '/src/routes/stage-plots/+page.svelte'
    ];
    expect(navEntriesFromRoutes(files)).toEqual([
      { name: 'Home', href: '/' },
      { name: 'About', href: '/about' },
      { name: 'Help', href: '/help' },
      { name: 'Stage Plots', href: '/stage-plots' }
    ]);
  });

  it('gives the application routes in router order', () => {
    expect(getNavEntries()).toEqual([
      { name: 'Home', href: '/' },
      { name: 'About', href: '/about' },
      { name: 'Gdtf Browser', href: '/gdtf-browser' },
      { name: 'Shows', href: '/shows' }
    ]);
  });
});
