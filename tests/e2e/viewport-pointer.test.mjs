// The 3D view under real X pointer input: the right button opens the context menu and
// leaves the pointer free, so the menu answers hover and the next click counts.
import assert from 'node:assert/strict';

import { openFixtureShow, waitForSelected } from './fixture-show.mjs';
import { appTest } from './harness.mjs';
import { clickOnPage, moveTo, press, programWindow, release, RIGHT } from './x-input.mjs';

const CONTEXT_MENU = 'div.fixed[role="menu"]';

// The page point of the context menu's row with that label.
function menuRow(label) {
  const row = [...document.querySelectorAll('[role="menuitem"]')].find((item) => item.innerText.trim() === label);
  if (!row) return null;
  const rect = row.getBoundingClientRect();
  return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
}

appTest('a right press opens the context menu without capturing the pointer: hover opens a submenu, the next click selects', async (app) => {
  await openFixtureShow(app);
  const xWindow = await programWindow(app);
  // The fixture stands at the origin, which the view frames in the middle of the canvas.
  const middle = await app.execute(() => {
    const rect = document.querySelector('canvas').getBoundingClientRect();
    return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
  });
  const fixture = { x: middle.x, y: middle.y + 40 };
  const empty = { x: middle.x - 250, y: middle.y + 200 };
  await app.execute(() => {
    window.pointerCaptures = 0;
    document.querySelector('canvas').addEventListener('gotpointercapture', () => (window.pointerCaptures += 1));
  });

  // The menu opens on the press; with the button still down the pointer moves onto a row.
  await moveTo(xWindow, empty);
  await press(RIGHT);
  await app.waitFor((menu) => document.querySelector(menu), { args: [CONTEXT_MENU] });
  await moveTo(xWindow, await app.waitFor(menuRow, { args: ['Select'] }));
  await app.waitFor(() => document.querySelector('[role="menuitem"][aria-expanded="true"]')?.innerText.trim() === 'Select');
  await release(RIGHT);
  assert.equal(await app.execute(() => window.pointerCaptures), 0, 'the right press took no pointer capture');

  // A click beside the menu closes it; the click after that selects the fixture.
  await clickOnPage(app, xWindow, empty);
  await app.waitFor((menu) => !document.querySelector(menu), { args: [CONTEXT_MENU] });
  await clickOnPage(app, xWindow, fixture);
  await waitForSelected(app, 'Robe MMX Blade');
});
