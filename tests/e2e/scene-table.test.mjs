import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { answeringConfirm, CONTROL, ENTER, keys, noteConfirms, openDrawer, openSavedShow, press, saveKeys, typeKeys } from './editor-steps.mjs';
import { App, makeHome, sleep } from './harness.mjs';
import { toastSinceInput } from './received-input.mjs';

const SHOW_ID = 'table-show';
const SHOW_NAME = 'Table Show';
const transform = { position: [0, 0, 0], rotation: [0, 0, 0, 'XYZ'], scale: [1, 1, 1] };

// Two layers: four fixtures on the rig, one truss on the floor.
function showDocument() {
  const stamp = '2026-01-01T00:00:00.000Z';
  const object = (id, parentId, name, type, extra = {}) => ({ id, parentId, name, type, ...transform, userData: {}, ...extra });
  const fixture = (n) =>
    object(`spot-${n}`, 'rig', `Spot ${n}`, 'MVRFixture', { addresses: [{ break: 0, universe: 1, address: n * 10 }] });
  return {
    name: SHOW_NAME,
    version: '1.0',
    createdAt: stamp,
    modifiedAt: stamp,
    objects: [
      object('rig', null, 'Rig', 'MVRLayer', { userData: { layerColor: '#4f8ef7' } }),
      fixture(1), fixture(2), fixture(3), fixture(4),
      object('floor', null, 'Floor', 'MVRLayer', { userData: { layerColor: '#22c55e' } }),
      object('truss', 'floor', 'Truss A', 'MVRTruss')
    ]
  };
}

const openTableShow = (app) => openSavedShow(app, { id: SHOW_ID, name: SHOW_NAME, file: 'table_show.json', document: showDocument });

// Synthetic input on the cell of a row: a column's editable button, found by its label.
const cellButton = (uuid, label) => document.querySelector(`tr[data-uuid="${uuid}"] button[aria-label="Edit ${label}"]`);

test('the scene table renames a fixture in place, numbers a Shift-click run and creates a layer, and the show saves them', async () => {
  const app = await App.start({ home: makeHome() });
  try {
    const { documentPath } = await openTableShow(app);
    await openDrawer(app, 'hierarchy');
    await app.waitFor(() => document.body.innerText.includes('Scene Hierarchy') && document.querySelector('tr[data-uuid="spot-4"]'));

    await app.execute((find) => {
      find('spot-2', 'Name').dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    }, cellButton);
    await app.waitFor(() => document.querySelector('tr[data-uuid="spot-2"] input[type="text"]'));
    await app.execute(() => {
      const field = document.querySelector('tr[data-uuid="spot-2"] input[type="text"]');
      field.value = 'Key Light';
      field.dispatchEvent(new Event('input', { bubbles: true }));
      field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    });
    await app.waitFor(() => document.querySelector('tr[data-uuid="spot-2"]').innerText.includes('Key Light'));

    await app.execute((cell) => {
      cell('spot-1', 'ID#').dispatchEvent(new MouseEvent('click', { bubbles: true, shiftKey: true }));
      cell('spot-4', 'ID#').dispatchEvent(new MouseEvent('click', { bubbles: true, shiftKey: true }));
    }, cellButton);
    await app.waitFor(() => document.body.innerText.includes('Edit 4 ID# values'));
    await sleep(300);
    await app.screenshot('scene-table-bulk-run');
    await app.execute(() => {
      const field = document.querySelector('input[placeholder="value / value+ / start/end"]');
      field.value = '101+';
      field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    });
    await app.waitFor(() => document.querySelector('tr[data-uuid="spot-4"]').innerText.includes('104'));

    await app.execute(() => document.querySelector('tr[data-uuid="spot-3"]').click());
    await app.waitFor(() => document.querySelector('tr[data-uuid="spot-3"][data-selected="true"]'));
    await app.waitFor(() => document.body.innerText.includes('Fixture — Spot 3'));
    await app.screenshot('scene-table');

    await app.execute(() => [...document.querySelectorAll('button')].find((b) => b.innerText.trim() === 'Create New Layer').click());
    await app.waitFor(() => document.getElementById('layer-card-name'));
    await app.execute(() => {
      const field = document.getElementById('layer-card-name');
      field.value = 'Truss Layer';
      field.dispatchEvent(new Event('input', { bubbles: true }));
      [...document.querySelectorAll('button')].find((b) => b.innerText.trim() === 'Save Layer').click();
    });
    await app.waitFor(() => [...document.querySelectorAll('tr[data-uuid]')].some((row) => row.innerText.includes('Truss Layer')));

    await saveKeys(app);
    await toastSinceInput(app, 'Show saved');
    const objects = JSON.parse(readFileSync(documentPath, 'utf8')).objects;
    assert.deepEqual(objects.filter((o) => o.type === 'MVRLayer').map((o) => o.name), ['Rig', 'Floor', 'Truss Layer']);
    const saved = objects.filter((o) => o.type === 'MVRFixture');
    assert.deepEqual(
      saved.map((o) => [o.name, o.fixtureIDNumeric]),
      [['Spot 1', 101], ['Key Light', 102], ['Spot 3', 103], ['Spot 4', 104]]
    );
  } finally {
    await app.quit();
  }
});

test('a number typed into a Scene-table cell moves the fixture; deleting its layer asks first and cancelling keeps it', async () => {
  const app = await App.start(answeringConfirm(false));
  try {
    const { documentPath } = await openTableShow(app);
    await openDrawer(app, 'hierarchy');
    await app.waitFor(() => document.querySelector('tr[data-uuid="spot-1"]'));

    for (const [label, typed, shown] of [['Pos X', '2.5', '2.50'], ['Unit #', '7', '7']]) {
      await app.execute((find, name) => find('spot-1', name).dispatchEvent(new MouseEvent('dblclick', { bubbles: true })), cellButton, label);
      await app.waitFor(() => document.activeElement?.matches('tr[data-uuid="spot-1"] input[type="number"]'));
      await keys(app, { type: 'keyDown', value: CONTROL }, ...press('a'), { type: 'keyUp', value: CONTROL });
      await typeKeys(app, typed);
      await keys(app, ...press(ENTER));
      await app.waitFor((find, name, text) => find('spot-1', name)?.innerText.trim() === text, { args: [cellButton, label, shown] });
    }
    await sleep(300);
    await app.screenshot('scene-table-typed-number');

    await noteConfirms(app);
    await openDrawer(app, 'layers');
    await app.waitFor(() => document.querySelectorAll('[data-testid="layers-list"] li').length === 2);
    await app.execute(() => document.querySelector('[data-testid="layers-list"] li [aria-label="Delete layer"]').click());
    await app.waitFor(() => window.confirmCalls.length === 1);
    assert.deepEqual(await app.execute(() => window.confirmCalls[0]), {
      message: 'Delete the layer "Rig" and the 4 objects in it? This cannot be undone.',
      title: 'Delete Layer',
      kind: 'warning'
    });
    await app.waitFor(() => window.confirmAnswers.length === 1);
    assert.equal(await app.execute(() => document.querySelectorAll('[data-testid="layers-list"] li').length), 2);
    await openDrawer(app, 'hierarchy');
    await app.waitFor(() => ['spot-1', 'spot-2', 'spot-3', 'spot-4'].every((id) => document.querySelector(`tr[data-uuid="${id}"]`)));

    await saveKeys(app);
    await toastSinceInput(app, 'Show saved');
    const objects = JSON.parse(readFileSync(documentPath, 'utf8')).objects;
    assert.deepEqual(objects.filter((o) => o.type === 'MVRLayer').map((o) => o.name), ['Rig', 'Floor']);
    const spot = objects.find((o) => o.id === 'spot-1' || o.name === 'Spot 1');
    assert.deepEqual([spot.position[0], spot.unitNumber], [2.5, 7]);
    assert.equal(objects.filter((o) => o.type === 'MVRFixture').length, 4);
  } finally {
    await app.quit();
  }
});

// The Scene drawer's setup select, as it reads, and the name field of the dialog that is open.
const shownSetup = () => document.querySelector('select[aria-label="Table setup"]').selectedOptions[0]?.innerText.trim();
const typedName = () => {
  const field = document.activeElement;
  return field?.matches('dialog[open] input') ? { value: field.value, selected: field.value.slice(field.selectionStart, field.selectionEnd) } : null;
};
const clickTitled = (title) => document.querySelector(`button[title="${title}"]`).click();

test('a setup saved with "+" and edited with "Apply Setup" is saved again under a name typed over the old one', async () => {
  const app = await App.start({ home: makeHome() });
  try {
    const { documentPath } = await openTableShow(app);
    await openDrawer(app, 'hierarchy');
    await app.waitFor(() => document.querySelector('tr[data-uuid="spot-4"]'));

    await app.execute(clickTitled, 'Save current Setup');
    await app.waitFor((read) => read()?.value === '', { args: [typedName] });
    await typeKeys(app, 'Patch Sheet');
    await keys(app, ...press(ENTER));
    await app.waitFor((read) => read() === 'Patch Sheet', { args: [shownSetup] });

    await app.execute(() => [...document.querySelectorAll('button')].find((button) => button.innerText.trim() === 'Setup').click());
    await app.waitFor(() => {
      const weight = [...document.querySelectorAll('dialog[open] label')].find((label) => label.innerText.trim() === 'Weight (kg)');
      weight?.click();
      return Boolean(weight);
    });
    await app.execute(() => [...document.querySelectorAll('dialog[open] button')].find((button) => button.innerText.trim() === 'Apply Setup').click());
    await app.waitFor(() => !document.querySelector('dialog[open]') && ![...document.querySelectorAll('th')].some((th) => th.innerText.includes('Weight')));

    await app.execute(clickTitled, 'Save current Setup');
    const opened = await app.waitFor((read) => read(), { args: [typedName] });
    assert.deepEqual(opened, { value: 'Patch Sheet', selected: 'Patch Sheet' });
    // The dialog fades in.
    await sleep(300);
    await app.screenshot('save-setup-name-selected');
    await typeKeys(app, 'Patch List');
    assert.equal((await app.execute((read) => read(), typedName)).value, 'Patch List');
    await keys(app, ...press(ENTER));
    await app.waitFor((read) => read() === 'Patch List', { args: [shownSetup] });
    await app.screenshot('scene-table-setups');

    await saveKeys(app);
    await toastSinceInput(app, 'Show saved');
    const setups = JSON.parse(readFileSync(documentPath, 'utf8')).tableSetups;
    assert.deepEqual(setups.map((setup) => [setup.name, setup.visibleColumnIds.includes('gdtfWeight')]), [['Patch Sheet', true], ['Patch List', false]]);
  } finally {
    await app.quit();
  }
});
