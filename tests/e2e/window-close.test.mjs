// Closing the window as a window manager asks it to (WM_DELETE_WINDOW), with and without
// unsaved changes in the editor.
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { answerSaveDialog, keys, openEditorOfNewShow, prepareDataFolder, press, waitForCanvas } from './editor-steps.mjs';
import { appTest, eventually, programOf, sleep } from './harness.mjs';
import { clickAt, clickOnPage, programWindow, requestClose, running } from './x-input.mjs';

const QUESTION = 'Unsaved changes — Save before leaving?';
const SHOW = 'Close Test';

const showsFolder = (app) => join(app.home, 'lighting', 'KALVERIN_data', 'shows', 'json');

// The editor of a new show; with `change`, one change it has not saved.
async function openEditor(app, { change }) {
  await prepareDataFolder(app, join(app.home, 'lighting'));
  await openEditorOfNewShow(app, SHOW);
  await waitForCanvas(app, SHOW);
  if (change) {
    // "]" makes the next layer active: a change of the show.
    await keys(app, ...press(']'));
    await app.waitFor(() => document.querySelector('[data-testid="unsaved-indicator"]'));
  }
  return { xWindow: await programWindow(app), pid: programOf(app) };
}

// The page point of the toast's button with that text or label.
function toastButton(label) {
  const region = document.querySelector('[aria-label="Notifications"]');
  const button = [...(region?.querySelectorAll('button') ?? [])].find(
    (candidate) => candidate.innerText.trim() === label || candidate.getAttribute('aria-label') === label
  );
  if (!button) return null;
  const rect = button.getBoundingClientRect();
  return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
}

const questionShown = (app) => app.waitFor((text) => document.body.innerText.includes(text), { args: [QUESTION] });
const ended = (pid) => eventually(() => !running(pid), 'the program to end', 15000);

appTest('a window close with unsaved changes asks; dismissing keeps the window, Save saves and closes', async (app) => {
  const { xWindow, pid } = await openEditor(app, { change: true });
  await requestClose(xWindow);
  await questionShown(app);
  assert.ok(running(pid), 'the program runs while it asks');

  await clickOnPage(app, xWindow, await app.waitFor(toastButton, { args: ['Remove toast'] }));
  await app.waitFor((text) => !document.body.innerText.includes(text), { args: [QUESTION] });
  await sleep(1000);
  assert.ok(running(pid), 'a dismissed question keeps the window open');
  assert.ok(await app.execute(() => Boolean(document.querySelector('[data-testid="unsaved-indicator"]'))));

  const documentPath = join(showsFolder(app), 'close_test.json');
  await answerSaveDialog(app, documentPath);
  await requestClose(xWindow);
  await questionShown(app);
  await clickAt(xWindow, await app.waitFor(toastButton, { args: ['Save'] }));
  await ended(pid);
  assert.equal(JSON.parse(readFileSync(documentPath, 'utf8')).name, SHOW);
});

appTest('a window close with unsaved changes and "Leave anyway" closes without writing', async (app) => {
  const { xWindow, pid } = await openEditor(app, { change: true });
  await requestClose(xWindow);
  await questionShown(app);
  await clickAt(xWindow, await app.waitFor(toastButton, { args: ['Leave anyway'] }));
  await ended(pid);
  assert.deepEqual(readdirSync(showsFolder(app)), []);
});

appTest('a window close without unsaved changes closes the editor at once', async (app) => {
  const { xWindow, pid } = await openEditor(app, { change: false });
  await requestClose(xWindow);
  await ended(pid);
  assert.ok(existsSync(showsFolder(app)));
});
