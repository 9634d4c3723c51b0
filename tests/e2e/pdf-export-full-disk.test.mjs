// A technical-file PDF exported again into an exports folder that fills up part way through:
// the export fails naming the disk's answer, and the PDF exported before is there byte for byte.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, statfsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { openDrawer, openSavedShow } from './editor-steps.mjs';
import { App, makeHome } from './harness.mjs';

const FOLDER_BYTES = 1 << 20;

function showDocument() {
  const title = { paragraphs: [{ runs: [{ text: 'FESTIVAL MAIN STAGE', bold: true }], fontSize: 'large', align: 'left' }] };
  const notes = { paragraphs: [{ runs: [{ text: 'Rigging notes', italics: true }], fontSize: 'normal', align: 'left' }] };
  return {
    name: 'Plot Show',
    version: '1.0',
    createdAt: '2026-01-01T00:00:00.000Z',
    modifiedAt: '2026-01-01T00:00:00.000Z',
    objects: [{ id: 'rig', parentId: null, name: 'Rig', type: 'MVRLayer', position: [0, 0, 0], rotation: [0, 0, 0, 'XYZ'], scale: [1, 1, 1], userData: {} }],
    technicalFile: {
      pages: [
        {
          id: 'page-1',
          blocks: [
            { id: 'title', type: 'text-field', rect: { x: 20, y: 20, w: 170, h: 20 }, config: title },
            { id: 'notes', type: 'text-field', rect: { x: 20, y: 60, w: 170, h: 20 }, config: notes }
          ]
        }
      ]
    }
  };
}

// Exports and waits for the line of the toast that starts with `outcome`.
async function exportPdf(app, outcome) {
  await app.execute(() => [...document.querySelectorAll('button')].find((button) => button.innerText.trim() === 'Export PDF').click());
  return app.waitFor((start) => document.body.innerText.split('\n').find((line) => line.startsWith(start)), {
    args: [outcome],
    timeout: 120000
  });
}

test(
  'a PDF export into a folder that fills up leaves the earlier PDF of its name byte for byte',
  { skip: process.getuid?.() !== 0 && 'mounting a tmpfs needs root' },
  async () => {
    const app = await App.start({ home: makeHome() });
    let exportsDir = null;
    try {
      const { root } = await openSavedShow(app, { id: 'plot-show', document: showDocument() });
      exportsDir = join(root, 'exports');
      mkdirSync(exportsDir, { recursive: true });
      const mounted = spawnSync('mount', ['-t', 'tmpfs', '-o', `size=${FOLDER_BYTES}`, 'tmpfs', exportsDir], { encoding: 'utf8' });
      assert.equal(mounted.status, 0, `a tmpfs could not be mounted on ${exportsDir}: ${mounted.stderr}`);
      await openDrawer(app, 'technical-file');
      await app.waitFor(() => [...document.querySelectorAll('button')].some((button) => button.innerText.trim() === 'Export PDF'), { timeout: 30000 });

      assert.match(await exportPdf(app, 'PDF exported'), /^PDF exported — /);
      const [name] = readdirSync(exportsDir);
      const earlier = readFileSync(join(exportsDir, name));
      // Room for half of the same PDF once more.
      const { bavail, bsize } = statfsSync(exportsDir);
      writeFileSync(join(exportsDir, 'filler'), Buffer.alloc(Math.max(0, bavail * bsize - earlier.length / 2)));

      assert.match(await exportPdf(app, 'PDF export failed'), /^PDF export failed: .*No space left on device$/);
      await app.screenshot('pdf-export-full-disk');
      assert.deepEqual(readFileSync(join(exportsDir, name)), earlier, 'the earlier PDF is as it was');
      assert.deepEqual(readdirSync(exportsDir).sort(), ['filler', name].sort(), 'no temporary file is left');
    } finally {
      if (exportsDir) spawnSync('umount', ['-l', exportsDir]);
      await app.quit();
    }
  }
);
