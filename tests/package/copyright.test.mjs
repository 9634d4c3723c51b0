// The copyright file's making, on small front-end folders: which packages a list of bundled
// files brings in, what is read from their licence files and fonts, what fails, and the
// paragraphs written from them.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { collectWorks } from '../../packaging/copyright/collect.mjs';
import { copyrightParagraphs } from '../../packaging/copyright/dep5.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const writer = join(here, '..', '..', 'packaging', 'copyright', 'write-copyright.mjs');
const scratch = mkdtempSync(join(tmpdir(), 'kalverin-copyright-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

const MIT_BODY = 'Permission is hereby granted, free of charge, to any person obtaining a copy.';
const STANDARD = { MIT: `${MIT_BODY}\n`, 'OFL-1.1': 'SIL OPEN FONT LICENSE Version 1.1\n' };
const standardText = (id) => STANDARD[id];

// A TrueType font with only a naming table holding these names (id → text), as Windows
// writes them (UTF-16, big-endian).
function font(names) {
  const records = Object.entries(names).map(([id, text]) => [Number(id), Buffer.from(text, 'utf16le').swap16()]);
  const table = Buffer.alloc(6 + 12 * records.length);
  table.writeUInt16BE(records.length, 2);
  table.writeUInt16BE(table.length, 4);
  let offset = 0;
  records.forEach(([id, bytes], i) => {
    const at = 6 + 12 * i;
    [3, 1, 0x409, id, bytes.length, offset].forEach((value, k) => table.writeUInt16BE(value, at + 2 * k));
    offset += bytes.length;
  });
  const head = Buffer.alloc(12 + 16);
  head.writeUInt32BE(0x00010000, 0);
  head.writeUInt16BE(1, 4);
  head.write('name', 12, 'latin1');
  head.writeUInt32BE(head.length, 20);
  return Buffer.concat([head, table, ...records.map(([, bytes]) => bytes)]);
}

let folders = 0;
// A front-end folder with these files (path → text or bytes) below it.
function frontEnd(files) {
  const root = join(scratch, `ui-${++folders}`);
  for (const [path, content] of Object.entries(files)) {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), typeof content === 'string' || Buffer.isBuffer(content) ? content : JSON.stringify(content));
  }
  return root;
}

const manifest = (name, extra = {}) => ({ name, version: '1.0.0', license: 'MIT', ...extra });

describe('the works a list of bundled files brings in', () => {
  test('a package gives its licence text, with its copyright lines taken out as notices', () => {
    const uiDir = frontEnd({
      'node_modules/@scope/lib/package.json': manifest('@scope/lib'),
      'node_modules/@scope/lib/LICENSE.md': `MIT License\n\nCopyright (c) 2020 Ada\n              2022 Cy\nCopyright © 2021 Bo\n\n\n${MIT_BODY}  \n  2023 is no notice here\n`,
      'node_modules/@scope/lib/dist/index.js': ''
    });
    const { packages, problems } = collectWorks({ modules: ['node_modules/@scope/lib/dist/index.js', 'src/app.ts'], uiDir, standardText });
    assert.deepEqual(problems, []);
    assert.deepEqual(packages, [
      {
        name: '@scope/lib',
        version: '1.0.0',
        folder: 'node_modules/@scope/lib',
        licence: 'MIT',
        copyright: ['2020 Ada', '2022 Cy', '2021 Bo'],
        text: `MIT License\n\n${MIT_BODY}\n  2023 is no notice here`
      }
    ]);
  });

  test('a package without a licence text fails, named with its version and folder', () => {
    const uiDir = frontEnd({ 'node_modules/bare/package.json': manifest('bare'), 'node_modules/bare/index.js': '' });
    const { problems } = collectWorks({ modules: ['node_modules/bare/index.js'], uiDir, standardText });
    assert.deepEqual(problems, ['bare 1.0.0 (node_modules/bare): carries no licence text (no LICENSE, LICENCE or COPYING file)']);
  });

  test('what a checked package lacks comes from the check: name, notices and standard texts', () => {
    const uiDir = frontEnd({
      'node_modules/bare/package.json': manifest('bare', { license: undefined, author: { name: 'Cy', email: 'cy@example.org' } }),
      'node_modules/bare/index.js': ''
    });
    const checked = { bare: { licence: 'MIT and OFL-1.1', copyright: ['2013 Dee'], texts: ['MIT', 'OFL-1.1'] } };
    const { packages, problems } = collectWorks({ modules: ['node_modules/bare/index.js'], uiDir, checked, standardText });
    assert.deepEqual(problems, []);
    assert.equal(packages[0].licence, 'MIT and OFL-1.1');
    assert.deepEqual(packages[0].copyright, ['Cy <cy@example.org>', '2013 Dee']);
    assert.equal(packages[0].text, `${MIT_BODY}\n\nSIL OPEN FONT LICENSE Version 1.1`);
  });

  test('a carrier brings in its installed dependencies, found as Node finds them, and names a missing one', () => {
    const uiDir = frontEnd({
      'node_modules/carrier/package.json': manifest('carrier', { dependencies: { inner: '1', shared: '1', gone: '1' } }),
      'node_modules/carrier/LICENSE': MIT_BODY,
      'node_modules/carrier/build/all.js': '',
      'node_modules/carrier/node_modules/inner/package.json': manifest('inner', { dependencies: { shared: '1' } }),
      'node_modules/carrier/node_modules/inner/LICENSE': MIT_BODY,
      'node_modules/shared/package.json': manifest('shared'),
      'node_modules/shared/COPYING': MIT_BODY,
      'node_modules/unbundled/package.json': manifest('unbundled'),
      'node_modules/unbundled/LICENSE': MIT_BODY
    });
    const { packages, problems } = collectWorks({ modules: ['node_modules/carrier/build/all.js'], uiDir, carriers: ['carrier'], standardText });
    assert.deepEqual(
      packages.map((work) => work.folder),
      ['node_modules/carrier', 'node_modules/carrier/node_modules/inner', 'node_modules/shared']
    );
    assert.deepEqual(problems, ['node_modules/carrier: its dependency gone is not installed']);
  });

  const roboto = font({ 0: 'Copyright 2011 The Roboto Project Authors', 13: 'Licensed under the SIL Open Font License, Version 1.1' });
  const fontCases = [
    {
      name: 'fonts in a virtual file system give their notices and licence',
      files: { 'node_modules/pdf/build/vfs.js': `var vfs = { "Roboto-Regular.ttf": "${roboto.toString('base64')}" };` },
      fonts: [{ file: 'node_modules/pdf/build/vfs.js', font: 'Roboto-Regular.ttf', licence: 'OFL-1.1', copyright: '2011 The Roboto Project Authors', text: 'SIL OPEN FONT LICENSE Version 1.1' }],
      problems: []
    },
    {
      name: 'a font file naming a licence without a known text fails',
      files: { 'node_modules/pdf/fonts/Odd.ttf': font({ 0: 'Copyright 2020 Ed', 13: 'Free to use for anything' }) },
      problems: ['node_modules/pdf/fonts/Odd.ttf: the font Odd.ttf names no licence known here: "Free to use for anything"']
    },
    {
      name: 'a font without a copyright notice fails',
      files: { 'node_modules/pdf/fonts/Anon.otf': font({ 13: 'SIL Open Font License, Version 1.1' }) },
      problems: ['node_modules/pdf/fonts/Anon.otf: the font Anon.otf carries no copyright notice']
    },
    {
      name: 'a compressed web font cannot be read, and says so',
      files: { 'node_modules/pdf/fonts/Web.woff2': 'wOF2 and the rest' },
      problems: ['node_modules/pdf/fonts/Web.woff2: a font whose licence cannot be read here (only TrueType and OpenType)']
    }
  ];
  for (const { name, files, fonts, problems } of fontCases) {
    test(name, () => {
      const uiDir = frontEnd({ ...files, 'node_modules/pdf/package.json': manifest('pdf'), 'node_modules/pdf/LICENSE': MIT_BODY });
      const found = collectWorks({ modules: Object.keys(files), uiDir, standardText });
      assert.deepEqual(found.problems, problems);
      if (fonts) assert.deepEqual(found.fonts, fonts);
    });
  }
});

describe('the paragraphs written from the works', () => {
  const work = (name, text, copyright = [`2020 ${name}`]) => ({ name, version: '1.0.0', folder: `node_modules/${name}`, licence: 'MIT', copyright, text });

  test('one paragraph per licence text, titles and spacing aside, then the fonts', () => {
    const packages = [
      work('a', `MIT License\n\n${MIT_BODY}`),
      work('b', MIT_BODY.replace(/ /g, '  '), ['2020 b', '2020 a']),
      work('c', `${MIT_BODY} With a clause of its own.`)
    ];
    const fonts = [{ file: 'node_modules/a/vfs.js', font: 'F.ttf', licence: 'OFL-1.1', copyright: '2011 F', text: 'OFL\n\ntext' }];
    assert.deepEqual(copyrightParagraphs({ packages, fonts }, 'ui'), [
      [
        'Files: ui/node_modules/a/*',
        ' ui/node_modules/b/*',
        'Copyright: 2020 a',
        ' 2020 b',
        'License: MIT',
        ' MIT License',
        ' .',
        ` ${MIT_BODY}`,
        'Comment: From npm, packed into the program:',
        ' a 1.0.0',
        ' b 1.0.0'
      ].join('\n'),
      `Files: ui/node_modules/c/*\nCopyright: 2020 c\nLicense: MIT\n ${MIT_BODY} With a clause of its own.\nComment: From npm, packed into the program:\n c 1.0.0`,
      'Files: ui/node_modules/a/vfs.js\nCopyright: 2011 F\nLicense: OFL-1.1\n OFL\n .\n text\nComment: Fonts carried in this file, as their naming tables say:\n F.ttf'
    ]);
  });
});

describe('writing the copyright file', () => {
  const write = (uiDir, output) =>
    execFileSync('node', [writer, join(uiDir, 'header'), join(uiDir, 'list'), uiDir, dirname(uiDir), output], { encoding: 'utf8', stdio: 'pipe' });

  test('writes the header and the paragraphs', () => {
    const uiDir = frontEnd({
      header: 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n',
      list: 'node_modules/lib/index.js\nsrc/app.ts\n',
      'node_modules/lib/package.json': manifest('lib'),
      'node_modules/lib/LICENSE': `Copyright 2020 Ada\n\n${MIT_BODY}\n`,
      'node_modules/lib/index.js': ''
    });
    const output = join(uiDir, 'copyright');
    write(uiDir, output);
    const folder = uiDir.split('/').pop();
    execFileSync('node', [join(here, 'check-copyright.mjs'), output, join(uiDir, 'list'), folder]);
  });

  test('fails, naming the package, and writes nothing when a bundled package has no licence text', () => {
    const uiDir = frontEnd({
      header: 'Format: x\n',
      list: 'node_modules/bare/index.js\n',
      'node_modules/bare/package.json': manifest('bare'),
      'node_modules/bare/index.js': ''
    });
    const output = join(uiDir, 'copyright');
    assert.throws(() => write(uiDir, output), (error) => error.status === 1 && error.stderr.includes('bare 1.0.0 (node_modules/bare): carries no licence text'));
    assert.equal(existsSync(output), false);
  });
});
