// Loads the front end's TypeScript and Svelte modules under Node through Vite from
// ui/node_modules (run `npm ci` in ui/ and build once first). Close the server when done.
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';

const uiRoot = fileURLToPath(new URL('../ui/', import.meta.url));
const require = createRequire(`${uiRoot}package.json`);

export async function startModuleServer() {
  const vitePath = require.resolve('vite/package.json').replace(/package\.json$/, 'dist/node/index.js');
  const { createServer } = await import(pathToFileURL(vitePath).href);
  const { svelte } = await import(pathToFileURL(require.resolve('@sveltejs/vite-plugin-svelte')).href);
  return createServer({
    root: uiRoot,
    configFile: false,
    logLevel: 'error',
    appType: 'custom',
    plugins: [svelte({ configFile: false })],
    resolve: { alias: { $lib: `${uiRoot}src/lib` } },
    server: { middlewareMode: true, hmr: false, ws: false }
  });
}
