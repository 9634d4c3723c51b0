// Navigation entries built from the page routes.
export interface NavEntry {
  name: string;
  href: string;
}

function titleCase(segment: string): string {
  return segment
    .replace(/-/g, ' ')
    .split(' ')
    .map((word) => word.charAt(0).toUpperCase() + word.slice(1))
    .join(' ');
}

// `routeFiles` are source paths such as "/src/routes/gdtf-browser/+page.svelte", in router order.
export function navEntriesFromRoutes(routeFiles: string[]): NavEntry[] {
  return routeFiles
    .map((file) => file.replace(/^.*?\/routes/, '').replace(/\/\+page\.svelte$/, '') || '/')
    .filter((path) => !path.includes('[') && !path.includes('/_'))
    .map((path) => path.replace(/\/index$/, '') || '/')
    .map((href) => ({ href, name: href === '/' ? 'Home' : titleCase(href.split('/').pop() ?? '') }));
}

const routeFiles = Object.keys(import.meta.glob('/src/routes/**/+page.svelte')).sort();
const navEntries = navEntriesFromRoutes(routeFiles);

export function getNavEntries(): NavEntry[] {
  return navEntries;
}
