// The editor's toolbar lists are drawn above whatever drawer is open: each of their entries
// is what the page finds under its own middle.
import assert from 'node:assert/strict';
import { join } from 'node:path';

import { openDrawer, openEditorOfNewShow, prepareDataFolder, waitForCanvas } from './editor-steps.mjs';
import { appTest } from './harness.mjs';

// Opens the toolbar group and answers the labels of its entries that lie under something else.
function coveredEntries(group) {
  const button = [...document.querySelectorAll('[role="toolbar"] button[aria-expanded]')].find((b) => b.innerText.trim() === group);
  if (button.getAttribute('aria-expanded') !== 'true') button.click();
  const entries = [...document.querySelectorAll('[role="toolbar"] [role="menuitem"]')];
  if (entries.length === 0) return null;
  return entries
    .filter((entry) => {
      const rect = entry.getBoundingClientRect();
      return !entry.contains(document.elementFromPoint(rect.left + rect.width / 2, rect.top + rect.height / 2));
    })
    .map((entry) => entry.innerText.trim());
}

appTest('the toolbar lists are drawn above every drawer', async (app) => {
  await prepareDataFolder(app, join(app.home, 'lighting'));
  await openEditorOfNewShow(app, 'Layers');
  await waitForCanvas(app, 'Layers');
  const drawers = await app.execute(() => [...document.querySelectorAll('[role="tab"][id^="drawer-tab-"]')].map((tab) => tab.id.slice('drawer-tab-'.length)));
  assert.equal(drawers.length, 12);
  const groups = await app.execute(() => [...document.querySelectorAll('[role="toolbar"] button[aria-expanded]')].map((button) => button.innerText.trim()));
  for (const drawer of drawers) {
    await openDrawer(app, drawer);
    // The drawer has slid in when its panel stands in place.
    await app.waitFor(() => [...document.querySelectorAll('[role="tabpanel"]')].some((panel) => panel.getAttribute('aria-hidden') === 'false' && getComputedStyle(panel).transform === 'none'));
    for (const group of groups) {
      assert.deepEqual(await app.waitFor(coveredEntries, { args: [group] }), [], `${group} over the ${drawer} drawer`);
    }
    if (drawer === 'hierarchy' || drawer === 'technical-file') {
      await app.waitFor(coveredEntries, { args: ['File'] });
      await app.screenshot(`toolbar-over-${drawer}`);
    }
    await openDrawer(app, drawer);
  }
});
