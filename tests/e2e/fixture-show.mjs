// A saved show holding one fixture of a real fixture type, opened in the editor, and real
// pointer input on its page.
import assert from 'node:assert/strict';
import { copyFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { prepareDataFolder } from './editor-steps.mjs';
import { testDataDir } from './harness.mjs';
import { elementsAt, sendReceived } from './received-input.mjs';

export const SHOW_ID = 'fixture-show';
export const SHOW_NAME = 'Fixture Show';
export const TYPE_FILE = 'Robe_Lighting@Robin_MMX_Blade@2023-07-25__Beam_revision.gdtf';

const transform = { position: [0, 0, 0], rotation: [0, 0, 0, 'XYZ'], scale: [1, 1, 1] };

// A show with one coloured layer holding one fixture of the copied fixture type; `more`
// adds to the document (table setups, a technical file).
function showDocument(typePath, more) {
  const stamp = '2026-01-01T00:00:00.000Z';
  const object = (id, parentId, name, type, extra = {}) => ({ id, parentId, name, type, ...transform, userData: {}, ...extra });
  return {
    name: SHOW_NAME,
    version: '1.0',
    createdAt: stamp,
    modifiedAt: stamp,
    objects: [
      object('layer', null, 'Main Layer', 'MVRLayer', { userData: { layerColor: '#4f8ef7' } }),
      object('spot', 'layer', 'Robe MMX Blade', 'MVRFixture', { gdtfSpec: TYPE_FILE, gdtfMode: 'Mode 1' })
    ],
    gdtfFixtures: [
      {
        id: 'spot-model',
        filePath: typePath,
        fixtureData: { manufacturer: 'Robe Lighting', name: 'Robin MMX Blade', modes: [] },
        modeIndex: 0,
        mvrParentId: 'spot',
        transform,
        attachment: { type: 'ground' }
      }
    ],
    ...more
  };
}

// Opens a show holding one fixture of the copied fixture type, once it has loaded.
export async function openFixtureShow(app, more = {}) {
  const data = join(app.home, 'lighting');
  await prepareDataFolder(app, data);
  const root = join(data, 'KALVERIN_data');
  const typePath = join(root, 'fixture library', 'gdtf-files', TYPE_FILE);
  copyFileSync(join(testDataDir, 'gdtf', TYPE_FILE), typePath);
  const documentPath = join(root, 'shows', 'json', 'fixture_show.json');
  writeFileSync(documentPath, JSON.stringify(showDocument(typePath, more), null, 2));
  const record = {
    id: SHOW_ID,
    name: SHOW_NAME,
    description: '',
    created: '2026-01-01T00:00:00.000Z',
    jsonUrl: documentPath,
    provider: 'KALVERIN',
    providerVersion: '1.0'
  };
  writeFileSync(join(root, 'shows', 'shows-index.json'), JSON.stringify({ shows: [record], lastUpdate: 1 }, null, 2));

  await app.navigate(`/shows/${SHOW_ID}`);
  const ready = (label) => {
    const canvas = document.querySelector('canvas');
    return canvas?.getAttribute('aria-label') === label && !canvas.classList.contains('invisible');
  };
  await app.waitFor(ready, { args: [`3D scene — ${SHOW_NAME}`], timeout: 60000 });
  await app.waitFor(() => !document.body.innerText.includes('Loading show'), { timeout: 60000 });
  // The fixture type's Pigtail is a cable of its own: no model of the type is missing.
  assert.doesNotMatch(await app.text(), /placeholder geometry|GDTF model not found/);
  return documentPath;
}

// The viewport points where the actions press a button.
function pressPoints(actions) {
  const points = [];
  let at = { x: 0, y: 0 };
  for (const action of actions) {
    if (action.type === 'pointerMove') at = action.origin === 'pointer' ? { x: at.x + action.x, y: at.y + action.y } : { x: action.x, y: action.y };
    if (action.type === 'pointerDown') points.push(at);
  }
  return points;
}

// Real pointer input on the page, in viewport pixels, sent as it is.
export const sendPointer = (app, ...actions) =>
  app.request('POST', app.session('/actions'), {
    actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }]
  });

// The same input with its presses checked to reach the elements under them, and sent once
// more when none did (see received-input.mjs).
export function pointer(app, ...actions) {
  const send = () => sendPointer(app, ...actions);
  const points = pressPoints(actions);
  if (!points.length) return send();
  const where = points.map(({ x, y }) => `${x},${y}`).join(' and ');
  return sendReceived(app, `the pointer's press at ${where}`, send, { aim: elementsAt, args: [points] });
}

export const at = (x, y, duration = 0) => ({ type: 'pointerMove', origin: 'viewport', x, y, duration });

// Waits until the view's selection box names `name`: a click's selection is shown.
export const waitForSelected = (app, name) =>
  app.waitFor((name) => document.querySelector('.fixed.bottom-2.left-2')?.innerText.includes(name), { args: [name] });
