// The harness's check of input: an input the page provably did not receive is sent once
// more and said in the log; one that never arrives fails, naming what did.
import assert from 'node:assert/strict';

import { at, sendPointer } from './fixture-show.mjs';
import { appTest } from './harness.mjs';
import { elementsAt, sendReceived } from './received-input.mjs';
import { clickAt, moveTo, programWindow } from './x-input.mjs';

// A button at the top of the open set-up dialog counting its clicks; answers its middle.
const addProbe = () => {
  const button = Object.assign(document.createElement('button'), { id: 'probe', textContent: 'probe' });
  button.onclick = () => (window.probeClicks = (window.probeClicks ?? 0) + 1);
  document.querySelector('dialog[open]').prepend(button);
  const rect = button.getBoundingClientRect();
  return { x: Math.round(rect.left + rect.width / 2), y: Math.round(rect.top + rect.height / 2) };
};

// Unchecked: the case itself tells what arrived.
const driverClick = (app, { x, y }) => sendPointer(app, at(x, y), { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 });

// An input whose first sending is lost: `send` runs the real one from the second time on.
function losingFirst(send) {
  let sent = 0;
  const sending = () => (++sent === 1 ? Promise.resolve() : send());
  sending.count = () => sent;
  return sending;
}

appTest('an input the page did not receive is sent once more; one that never reaches its target fails', async (app) => {
  await app.waitFor(() => document.querySelector('dialog[open]'));
  const probe = await app.execute(addProbe);
  const aimed = { aim: elementsAt, args: [[probe]] };
  const clicks = () => app.execute(() => window.probeClicks ?? 0);
  const logged = [];
  const log = console.log;
  console.log = (line) => logged.push(line);
  try {
    // Through the driver, and as the X server's events, checked by the pointer move after them.
    const lost = losingFirst(() => driverClick(app, probe));
    await sendReceived(app, 'the probe click', lost, aimed);
    assert.deepEqual([lost.count(), await clicks()], [2, 1]);
    const xWindow = await programWindow(app);
    const after = { x: probe.x + 1, y: probe.y };
    const lostX = losingFirst(() => clickAt(xWindow, probe));
    await sendReceived(app, 'the X probe click', lostX, { ...aimed, sentinel: { at: after, move: () => moveTo(xWindow, after) } });
    assert.deepEqual([lostX.count(), await clicks()], [2, 2]);

    // Nothing at all, and a click beside the target, fail the second time, saying what came.
    await assert.rejects(sendReceived(app, 'a click that never comes', () => Promise.resolve(), aimed), {
      message: 'the page did not receive a click that never comes a second time either (it received: no input event, meant for button#probe "probe")'
    });
    await assert.rejects(sendReceived(app, 'a click beside it', () => driverClick(app, { x: 5, y: 5 }), aimed), (error) =>
      error.message.startsWith('the page did not receive a click beside it a second time either (it received: pointerdown at 5,5 on dialog')
    );
  } finally {
    console.log = log;
  }
  assert.equal(await clicks(), 2);
  const missed = (what) => `the page did not receive ${what} (it received: no input event, meant for button#probe "probe"); sending it once more`;
  assert.deepEqual(logged, [missed('the probe click'), missed('the X probe click'), missed('a click that never comes'), logged[3]]);
  assert.match(logged[3], /^the page did not receive a click beside it \(it received: pointerdown at 5,5 on dialog .*, meant for button#probe "probe"\); sending it once more$/);
});
