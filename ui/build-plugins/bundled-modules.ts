import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { dirname, isAbsolute, join, relative, resolve } from 'node:path';
import type { Plugin } from 'vite';

// A style sheet's `@import 'package'` or `@plugin 'package/…'`: the style tool reads these
// itself, so they are no modules of the bundle, yet what they give goes into the page's styles.
const STYLE_PACKAGE = /@(?:import|plugin)\s+['"](@[^/'"]+\/[^/'"]+|[^./'"@][^/:'"]*)[^'"]*['"]/g;

// The package.json of the package `name` as Node finds it from `folder`.
function packageFile(name: string, folder: string): string | undefined {
  for (let dir = folder; ; dir = dirname(dir)) {
    const file = join(dir, 'node_modules', name, 'package.json');
    if (existsSync(file)) return file;
    if (dirname(dir) === dir) return undefined;
  }
}

const fileOf = (id: string) => id.split('?')[0];
const isStyle = (id: string) => /\.css$/.test(id) || /[?&]lang\.css$/.test(id);

/**
 * Writes the files that went into the page (the client build's modules that left code in a
 * chunk, its style modules, the sources of its assets, and the packages its style sheets name)
 * to the file `output`, one path relative to the front-end folder a line. Does nothing when
 * no output is named.
 */
export function bundledModules(output = process.env.KALVERIN_BUNDLED_MODULES): Plugin {
  let root = '';
  const stylePackages = new Set<string>();
  const files = new Set<string>();
  const add = (file: string) => {
    if (isAbsolute(file)) files.add(relative(root, file));
  };
  return {
    name: 'kalverin-bundled-modules',
    apply: (_config, { command }) => command === 'build' && Boolean(output),
    enforce: 'pre',
    configResolved(config) {
      root = config.root;
    },
    transform(code, id) {
      if (this.environment.config.consumer !== 'client' || !isStyle(id)) return;
      for (const [, name] of code.matchAll(STYLE_PACKAGE)) {
        const file = packageFile(name, dirname(fileOf(id)));
        if (file) stylePackages.add(file);
      }
    },
    generateBundle(_options, bundle) {
      if (this.environment.config.consumer !== 'client') return;
      for (const item of Object.values(bundle)) {
        if (item.type === 'asset') {
          for (const name of item.originalFileNames) add(resolve(root, name));
          continue;
        }
        for (const [id, module] of Object.entries(item.modules)) {
          if (module.renderedLength > 0 || isStyle(id)) add(fileOf(id));
        }
      }
      stylePackages.forEach(add);
    },
    writeBundle() {
      if (this.environment.config.consumer !== 'client' || !output) return;
      mkdirSync(dirname(output), { recursive: true });
      writeFileSync(output, [...files].sort().map((file) => `${file}\n`).join(''));
    }
  };
}
