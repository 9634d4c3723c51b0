#!/usr/bin/env node
// Writes the package's copyright file: the header (the program's own paragraph), then a
// paragraph per licence of the works of others that the front end's build put into the page.
// Fails, naming them, when a bundled package or font has no licence text to ship.
// Usage: write-copyright.mjs <header> <bundled files list> <front-end folder> <source folder> <output>
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

import { collectWorks } from './collect.mjs';
import { copyrightParagraphs } from './dep5.mjs';

// Packages whose shipped file is their own build of the packages they depend on (pdfmake's
// browser build by webpack, html2canvas-pro's by rollup): those travel in the page too.
const CARRIERS = ['pdfmake', 'html2canvas-pro'];

// What these packages lack, checked by hand against their files: the licence's name, the
// notices their sources carry, licence files below their folder, and standard texts standing
// in for texts they do not ship. pdfmake's build also carries the browser stand-ins for
// Node's modules that webpack put in (buffer, ieee754, events, stream, util), core-js, the
// regenerator runtime, a fromCodePoint polyfill and its own copy of SVG-to-PDFKit.
const CHECKED = {
  '@foliojs-fork/fontkit': { texts: ['MIT'] },
  brotli: { licence: 'MIT and Apache-2.0', copyright: ['2013 Google Inc.'], texts: ['MIT', 'Apache-2.0'] },
  'crypto-js': { licence: 'MIT and BSD-2-Clause', copyright: ['2012 Cédric Mesnil'], texts: ['BSD-2-Clause'] },
  dfa: { texts: ['MIT'] },
  pako: { licence: 'MIT and Zlib', copyright: ['1995-2013 Jean-loup Gailly and Mark Adler'], texts: ['Zlib'] },
  pdfmake: {
    licence: 'MIT and BSD-3-Clause',
    copyright: [
      'Joyent, Inc. and other Node contributors',
      'Feross Aboukhadijeh',
      '2021 Denis Pushkarev',
      '2014-present Facebook, Inc.',
      'Mathias Bynens'
    ],
    files: ['src/3rd-party/svg-to-pdfkit/LICENSE'],
    texts: ['BSD-3-Clause']
  },
  'png-js': { licence: 'MIT' }
};

const LICENCES = join(dirname(fileURLToPath(import.meta.url)), 'licences');
const COMMON_LICENCES = '/usr/share/common-licenses';

// The text of a licence, from licences/ here; one that every Debian system carries is named
// by its place there, as Debian's copyright files do.
function standardText(id) {
  if (existsSync(join(LICENCES, id))) return readFileSync(join(LICENCES, id), 'utf8');
  const common = join(COMMON_LICENCES, id);
  return existsSync(common) ? `On Debian systems, the full text of this licence is in ${common}.` : undefined;
}

const [header, list, uiDir, sourceDir, output] = process.argv.slice(2);
if (!output) {
  console.error('usage: write-copyright.mjs <header> <bundled files list> <front-end folder> <source folder> <output>');
  process.exit(2);
}
const modules = readFileSync(list, 'utf8').split('\n').filter(Boolean);
const works = collectWorks({ modules, uiDir, carriers: CARRIERS, checked: CHECKED, standardText });
if (works.problems.length > 0) {
  console.error(`The package's copyright file cannot be written; give these a licence text (packaging/copyright/):`);
  for (const problem of works.problems) console.error(`  ${problem}`);
  process.exit(1);
}
const paragraphs = [readFileSync(header, 'utf8').trim(), ...copyrightParagraphs(works, relative(sourceDir, uiDir))];
writeFileSync(output, `${paragraphs.join('\n\n')}\n`);
