import adapter from '@sveltejs/adapter-static';
import { vitePreprocess } from '@sveltejs/vite-plugin-svelte';
import { loadEnv } from 'vite';
import { DEFAULT_ANNOUNCEMENTS_URL } from './src/lib/services/announcements-address.js';

const LOCAL_FILES = 'kalverin-file:';
const announcements = new URL(loadEnv('production', process.cwd(), 'VITE_').VITE_ANNOUNCEMENTS_URL || DEFAULT_ANNOUNCEMENTS_URL).origin;

// The page runs only its own scripts (the start script by its hash), and reaches only its own
// files, the local files it is granted, the models and images it makes in memory, and the
// announcements. Styles may be inline: components set style attributes and make style sheets.
const contentSecurityPolicy = {
  mode: 'hash',
  directives: {
    'default-src': ['self'],
    'script-src': ['self'],
    'style-src': ['self', 'unsafe-inline'],
    'img-src': ['self', 'data:', 'blob:', LOCAL_FILES],
    'font-src': ['self', 'data:'],
    'media-src': ['self', 'blob:', LOCAL_FILES],
    'connect-src': ['self', 'data:', 'blob:', LOCAL_FILES, announcements],
    'object-src': ['none'],
    'base-uri': ['self'],
    'form-action': ['none']
  }
};

// The build stamp, in milliseconds: the source's date when the build is given one
// (SOURCE_DATE_EPOCH, which the native build sets to the commit's), so two builds of one
// commit are alike; the build's own time otherwise.
const sourceDate = process.env.SOURCE_DATE_EPOCH;
const buildStamp = sourceDate ? String(Number(sourceDate) * 1000) : Date.now().toString();

/** @type {import('@sveltejs/kit').Config} */
const config = {
  preprocess: vitePreprocess(),
  kit: {
    adapter: adapter({ pages: 'build', assets: 'build', fallback: 'index.html', strict: true }),
    paths: { relative: false },
    csp: contentSecurityPolicy,
    version: { name: buildStamp }
  }
};

export default config;
