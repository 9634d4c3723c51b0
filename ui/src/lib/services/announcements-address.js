// Where the home page reads its announcements when the build names no other address
// (VITE_ANNOUNCEMENTS_URL); also read by the build for the page's content-security policy.
export const DEFAULT_ANNOUNCEMENTS_URL = 'https://announcements.kalverin.app/feed.json';
