// Closing the window as a window manager asks it to (WM_DELETE_WINDOW), with and without
// unsaved changes in the editor.
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { LEAVE_QUESTION as QUESTION, answerSaveDialog, openEditorWithChange, questionShown, toastButton } from './editor-steps.mjs';
import { appTest, eventually, programOf, running, sleep, windowsOf, xcommand } from './harness.mjs';
import { clickAt, clickOnPage, moveTo, programWindow, requestClose } from './x-input.mjs';

const SHOW = 'Close Test';

const showsFolder = (app) => join(app.home, 'lighting', 'KALVERIN_data', 'shows', 'json');

// The editor of a new show; with `change`, one change it has not saved.
async function openEditor(app, { change }) {
  await openEditorWithChange(app, SHOW, { change });
  return { xWindow: await programWindow(app), pid: programOf(app) };
}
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

// How many questions the toasts ask.
const questionsAsked = (text) => [...document.querySelectorAll('[aria-label="Notifications"] [role="alert"]')].filter((toast) => toast.innerText.includes(text)).length;

appTest('the question a window close asks stands until it is answered, once however often the close is asked; Cancel keeps the window', async (app) => {
  const { xWindow, pid } = await openEditor(app, { change: true });
  await requestClose(xWindow);
  await questionShown(app);
  await requestClose(xWindow);
  // Far longer than a toast lives, and time for the second request's answer.
  await sleep(30000);
  assert.equal(await app.execute(questionsAsked, QUESTION), 1);
  await app.screenshot('window-close-question-after-30-s');

  await clickAt(xWindow, await app.waitFor(toastButton, { args: ['Cancel'] }));
  await app.waitFor((text) => !document.body.innerText.includes(text), { args: [QUESTION] });
  assert.ok(running(pid), 'Cancel keeps the window open');
  assert.ok(await app.execute(() => Boolean(document.querySelector('[data-testid="unsaved-indicator"]'))));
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

const NOT_RESPONDING = "The window's page is not responding";

// Keeps the page busy with one long task for `ms`.
const busyFor = (ms) => {
  const end = Date.now() + ms;
  while (Date.now() < end);
};

// Asks to close the busy page's window until the program asks about it: the web view counts a page
// as not responding once input it was sent has waited a few seconds.
async function askWhileNotResponding(app, xWindow, pid) {
  // Not waited for here: the driver answers once the task has ended.
  const busy = app.execute(busyFor, 15000).catch((error) => error);
  const [dialog] = await eventually(async () => {
    await moveTo(xWindow, { x: 200 + Math.random() * 400, y: 200 + Math.random() * 300 });
    await xcommand('xdotool', ['key', 'shift']);
    await requestClose(xWindow);
    await sleep(500);
    const found = await windowsOf(pid, NOT_RESPONDING);
    return found.length > 0 && found;
  }, 'the question for a page that is not responding', 14000);
  return { dialog, busy };
}

appTest('a window close while its page is not responding asks first: Wait keeps the window and its changes, Close anyway closes', async (app) => {
  const { xWindow, pid } = await openEditor(app, { change: true });
  const { dialog, busy } = await askWhileNotResponding(app, xWindow, pid);
  await xcommand('xdotool', ['windowfocus', '--sync', dialog]);
  await xcommand('xdotool', ['key', 'Escape']);
  await eventually(async () => (await windowsOf(pid, NOT_RESPONDING)).length === 0, 'the question to close', 15000);
  assert.ok(running(pid), 'Wait keeps the window open');
  await busy;
  // Once free, the page answers the close requests it was sent with its own question.
  await app.waitFor((text) => document.body.innerText.includes(text), { args: [QUESTION], timeout: 30000 });
  assert.ok(await app.execute(() => Boolean(document.querySelector('[data-testid="unsaved-indicator"]'))));
  await clickAt(xWindow, await app.waitFor(toastButton, { args: ['Cancel'] }));

  const second = await askWhileNotResponding(app, xWindow, pid);
  await xcommand('xdotool', ['windowfocus', '--sync', second.dialog]);
  await xcommand('xdotool', ['key', 'alt+c']);
  await ended(pid);
});
