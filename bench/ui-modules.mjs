// Loads the front end's TypeScript modules under Node through Vite from ui/node_modules
// (run `npm ci` in ui/ first). Close the server when done.
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';

const uiRoot = fileURLToPath(new URL('../ui/', import.meta.url));

export async function startModuleServer() {
  const vitePath = createRequire(`${uiRoot}package.json`).resolve('vite/package.json').replace(/package\.json$/, 'dist/node/index.js');
  const { createServer } = await import(pathToFileURL(vitePath).href);
  return createServer({
    root: uiRoot,
    configFile: false,
    logLevel: 'error',
    appType: 'custom',
    server: { middlewareMode: true, hmr: false, ws: false }
  });
}
