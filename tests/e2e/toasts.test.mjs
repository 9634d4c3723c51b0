// A long error toast, with a path no space breaks, at the window's widths from its own size down
// to the smallest it allows: the whole text wraps inside the toast and the toast inside the window.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { prepareDataFolder } from './editor-steps.mjs';
import { appTest, artifactsDir, eventually, xcommand } from './harness.mjs';
import { programWindow } from './x-input.mjs';

const REASON = 'Is a directory';

// The smallest width the program asks of the window manager.
async function smallestWidth(xWindow) {
  const hints = await xcommand('xprop', ['-id', xWindow, 'WM_NORMAL_HINTS']);
  const minimum = /minimum size: (\d+) by (\d+)/.exec(hints);
  assert.ok(minimum, `the window names its smallest size: ${hints}`);
  return Number(minimum[1]);
}

// Where the toast that says `reason` lies, and whether any of its text runs past it.
function toastLayout(reason) {
  const toast = [...document.querySelectorAll('[aria-label="Notifications"] [role="alert"]')].find((candidate) =>
    candidate.innerText.includes(reason)
  );
  if (!toast) return null;
  const box = toast.getBoundingClientRect();
  const message = toast.querySelector('p');
  const outside = [...toast.querySelectorAll('*')].filter((node) => {
    const rect = node.getBoundingClientRect();
    return rect.width > 0 && (rect.left < box.left - 0.5 || rect.right > box.right + 0.5);
  });
  return {
    windowWidth: innerWidth,
    length: message.textContent.length,
    left: box.left,
    right: box.right,
    cut: message.scrollWidth > message.clientWidth + 1,
    outside: outside.map((node) => node.tagName)
  };
}

appTest('a 300-character error toast with a long path wraps inside the window down to its smallest width', async (app) => {
  const data = join(app.home, 'lighting');
  await prepareDataFolder(app, data);
  const root = join(data, 'KALVERIN_data');
  // A show whose file cannot be read: opening it says so with the file's whole path.
  const file = join(root, 'shows', 'json', `${'spring_tour_main_rig_with_every_truss_and_fixture_'.repeat(4)}final.json`);
  mkdirSync(file);
  const record = { id: 'gone', name: 'Gone', description: '', created: '2026-01-01T00:00:00.000Z', jsonUrl: file };
  writeFileSync(join(root, 'shows', 'shows-index.json'), JSON.stringify({ shows: [record], lastUpdate: 1 }, null, 2));

  mkdirSync(artifactsDir, { recursive: true });
  const xWindow = await programWindow(app);
  const smallest = await smallestWidth(xWindow);
  for (const width of [1200, 800, 600, smallest]) {
    await xcommand('xdotool', ['windowsize', xWindow, String(width), '800']);
    await app.waitFor((wanted) => innerWidth === wanted, { args: [width] });
    await app.navigate('/shows/gone');
    const layout = await app.waitFor(toastLayout, { args: [REASON] });
    const where = `at ${width} px: ${JSON.stringify(layout)}`;
    assert.ok(layout.length >= 300, where);
    assert.ok(layout.left >= 0 && layout.right <= layout.windowWidth, where);
    assert.ok(!layout.cut && layout.outside.length === 0, where);
    // The toast stack lies in the page's top layer, which only the X server's picture shows,
    // once the page has drawn it.
    await app.executeAsync(() => new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn))));
    const picture = join(artifactsDir, `toast-long-path-${width}.png`);
    await eventually(() => xcommand('import', ['-window', xWindow, picture]).then(() => true, () => false), 'a picture of the window');
  }
});
