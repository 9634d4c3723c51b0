// The web view offers no way off the page of its own: its context menu is not shown on the
// page (the scene table, a drawer) and keeps only the text items in a field, while the 3D
// view's own menu still opens; a reload, or a link to another page, with unsaved changes asks
// first, as a window close does. Real X input; the web view's menu is a window of its own, so
// the whole screen is pictured to look at it.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

import { keys, openDrawer, openEditorWithChange, press, questionShown, toastButton, waitForCanvas } from './editor-steps.mjs';
import { appTest, artifactsDir, eventually, programOf, sleep, windowsOf, xcommand } from './harness.mjs';
import { LEFT, RIGHT, clickAt, clickOnPage, programWindow } from './x-input.mjs';

const SHOW = 'Navigation Test';

// The pop-up menus the program shows; the web view's own context menu is one.
async function shownMenus(pid) {
  const menus = [];
  for (const window of await windowsOf(pid)) {
    const type = await xcommand('xprop', ['-id', window, '_NET_WM_WINDOW_TYPE']).catch(() => '');
    if (type.includes('_NET_WM_WINDOW_TYPE_POPUP_MENU')) menus.push(window);
  }
  return menus;
}

async function pictureScreen(name) {
  mkdirSync(artifactsDir, { recursive: true });
  await xcommand('import', ['-window', 'root', join(artifactsDir, `${name}.png`)]);
}

// Page function: a point on the first shown element of the selector, `inset` pixels in from
// its left and from its top (its middle row when `inset` is null).
function pointOn(selector, inset) {
  const element = [...document.querySelectorAll(selector)].find((candidate) => candidate.getClientRects().length > 0 && !candidate.closest('[inert]'));
  if (!element) return null;
  const rect = element.getBoundingClientRect();
  const point = { x: rect.left + Math.min(rect.width / 2, inset ?? 40), y: inset === null ? rect.top + rect.height / 2 : rect.bottom - inset };
  // A drawer still sliding in holds the element elsewhere than where it is drawn.
  const panel = element.closest('[role="tabpanel"]');
  const standing = !panel || getComputedStyle(panel).transform === 'none';
  return standing && element.contains(document.elementFromPoint(point.x, point.y)) ? point : null;
}

// Places of the page that are no field, where the web view's own menu is not shown.
const PAGE_PLACES = [
  { what: 'a row of the scene table', drawer: 'hierarchy', selector: 'tr[data-uuid]', inset: null },
  { what: 'the head of the scene table', drawer: 'hierarchy', selector: 'th', inset: null },
  { what: 'the Layers drawer', drawer: 'layers', selector: '[role="tabpanel"][aria-hidden="false"]', inset: 30 }
];

appTest('with unsaved changes the web view shows no menu of its own on the scene table or a drawer, only the text items in a field; the 3D view keeps its menu', async (app) => {
  await openEditorWithChange(app, SHOW);
  const xWindow = await programWindow(app);
  const pid = programOf(app);
  const address = await app.url();
  for (const { what, drawer, selector, inset } of PAGE_PLACES) {
    await app.execute((tab) => document.getElementById(`drawer-tab-${tab}`).getAttribute('aria-selected') === 'true' || document.getElementById(`drawer-tab-${tab}`).click(), drawer);
    await sleep(500);
    const at = await app.waitFor(pointOn, { args: [selector, inset] });
    await clickOnPage(app, xWindow, at, RIGHT);
    // Far longer than the menu takes to show.
    await sleep(1500);
    await pictureScreen(`no-web-view-menu-on-${what}`);
    assert.deepEqual(await shownMenus(pid), [], `no menu on ${what}`);
    assert.equal(await app.url(), address);
  }

  // The search field of the scene table: the text items, a picture shows which.
  await openDrawer(app, 'hierarchy');
  await sleep(500);
  await clickOnPage(app, xWindow, await app.waitFor(pointOn, { args: ['input[type="search"]', 20] }), RIGHT);
  const [menu] = await eventually(async () => {
    const menus = await shownMenus(pid);
    return menus.length > 0 && menus;
  }, 'the text menu of the field');
  await sleep(500);
  await pictureScreen('web-view-menu-in-a-field');
  await xcommand('xdotool', ['key', 'Escape']);
  await eventually(async () => !(await shownMenus(pid)).includes(menu), 'the text menu to close');

  // The 3D view's own menu, which the page draws.
  await openDrawer(app, 'hierarchy');
  await sleep(500);
  await clickOnPage(app, xWindow, await app.waitFor(pointOn, { args: ['canvas[aria-label^="3D scene"]', null] }), RIGHT);
  await app.waitFor(() => document.querySelector('[role="menu"]'));
  await app.screenshot('viewport-menu-kept');
  assert.deepEqual(await shownMenus(pid), []);
});

// Page function: marks the page, then reloads it.
function markAndReload() {
  window.pageMark = 'this page';
  location.reload();
}

const stillThisPage = () => window.pageMark === 'this page';
const unsavedShown = () => Boolean(document.querySelector('[data-testid="unsaved-indicator"]'));

appTest('a reload goes ahead at once without unsaved changes; with them it asks as a window close does: Cancel keeps the page and its changes, Leave anyway reloads', async (app) => {
  await openEditorWithChange(app, SHOW, { change: false });
  const xWindow = await programWindow(app);
  await app.execute(markAndReload);
  await app.waitFor(() => window.pageMark === undefined && document.querySelector('canvas[aria-label]'), { timeout: 30000 });
  await waitForCanvas(app, SHOW);

  await keys(app, ...press(']'));
  await app.waitFor(unsavedShown);
  await app.execute(markAndReload);
  await questionShown(app);
  await sleep(1000);
  assert.ok(await app.execute(stillThisPage), 'the page stays while it asks');
  await app.screenshot('reload-question');
  await clickAt(xWindow, await app.waitFor(toastButton, { args: ['Cancel'] }));
  await app.waitFor(() => !document.querySelector('[aria-label="Notifications"] [role="alert"]'));
  assert.ok(await app.execute(stillThisPage), 'Cancel keeps the page');
  assert.ok(await app.execute(unsavedShown), 'and its changes');

  await app.execute(markAndReload);
  await questionShown(app);
  await clickAt(xWindow, await app.waitFor(toastButton, { args: ['Leave anyway'] }));
  await app.waitFor(() => window.pageMark === undefined && document.querySelector('canvas[aria-label]'), { timeout: 30000 });
  await waitForCanvas(app, SHOW);
  assert.equal(await app.execute(unsavedShown), false);
});

appTest('a link of the editor to another page with unsaved changes asks first; Leave anyway opens that page', async (app) => {
  await openEditorWithChange(app, SHOW);
  const xWindow = await programWindow(app);
  const address = await app.url();
  await openDrawer(app, 'library');
  await clickOnPage(app, xWindow, await app.waitFor(pointOn, { args: ['a[href="/gdtf-browser"]', null] }), LEFT);
  await questionShown(app);
  await sleep(1000);
  assert.equal(await app.url(), address, 'the editor stays while it asks');
  assert.ok(await app.execute(unsavedShown));
  await clickAt(xWindow, await app.waitFor(toastButton, { args: ['Leave anyway'] }));
  await app.waitFor(() => location.pathname === '/gdtf-browser' && document.readyState === 'complete', { timeout: 30000 });
});
