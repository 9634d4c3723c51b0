import { render, screen } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import type { Object3D } from 'three';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { notifications } from '$lib/services/notifications.svelte';
import { hexToXyY, MVRSupport, MVRTruss, type MVRFixture } from '../scene-model';
import { domShow } from '../testing/dom-scene';
import { makeFixture } from '../testing/fixtures';
import { getObjectColumn, TRUSS_LENGTH_REFUSED } from '../columns/columns';
import SceneTableCell from './SceneTableCell.svelte';

afterEach(() => vi.restoreAllMocks());

const support = () => Object.assign(new MVRSupport('Motor'), { chainLength: 2 });
const truss = () => Object.assign(new MVRTruss('LX1'), { length: 10 });
const placed = () => {
  const fixture = makeFixture({ name: 'Spot 1' });
  fixture.position.set(1.23456, 0, 0);
  return fixture;
};

// The cell of one column on one object of a one-layer show, in a Scene-table row or an overlay row.
function mountCell(columnId: string, object: Object3D, useHistory = false) {
  const { sceneManager } = domShow(object);
  const column = getObjectColumn(columnId)!;
  render(SceneTableCell, { column, object, sceneManager, useHistory });
  return { sceneManager, user: userEvent.setup(), open: () => screen.getByRole('button', { name: `Edit ${column.label}` }) };
}

const editorField = () => document.activeElement as HTMLInputElement;

async function typeInto(columnId: string, object: Object3D, typed: string, useHistory = false) {
  const cell = mountCell(columnId, object, useHistory);
  await cell.user.dblClick(cell.open());
  await cell.user.clear(editorField());
  if (typed) await cell.user.type(editorField(), typed);
  await cell.user.keyboard('{Enter}');
  return cell;
}

describe('typing into scene-table cells', () => {
  it.each<[string, string, () => Object3D, (object: any) => unknown, unknown]>([
    ['fixtureID', '7', placed, (f: MVRFixture) => [f.fixtureIDNumeric, f.fixtureID], [7, '7']],
    ['unitNumber', '12', placed, (f: MVRFixture) => f.unitNumber, 12],
    ['trussLength', '6.5', truss, (t: MVRTruss) => t.length, 6.5],
    ['chainLength', '3.25', support, (s: MVRSupport) => s.chainLength, 3.25],
    ['positionX', '-2.5', placed, (f: Object3D) => f.position.x, -2.5],
    ['rotationZ', '90', placed, (f: Object3D) => f.rotation.z, Math.PI / 2],
    ['mvrName', 'Wash 4', placed, (f: Object3D) => f.name, 'Wash 4'],
    ['patch', '2.45', placed, (f: MVRFixture) => f.addresses, [{ break: 0, universe: 2, address: 45 }]]
  ])('%s takes %s typed and Enter', async (columnId, typed, make, read, expected) => {
    const object = make();
    const { sceneManager } = await typeInto(columnId, object, typed);
    expect(read(object)).toEqual(expected);
    expect(sceneManager.hasUnsavedChanges()).toBe(true);
    expect(screen.getByRole('button', { name: `Edit ${getObjectColumn(columnId)!.label}` })).toBeTruthy();
  });

  it('an overlay row commits a typed number as one undo step', async () => {
    const fixture = placed();
    const { sceneManager } = await typeInto('unitNumber', fixture, '4', true);
    expect(fixture.unitNumber).toBe(4);
    expect(sceneManager.history.undoStack.map((command) => command.label)).toEqual(['Batch set Unit # (1)']);
  });

  it.each<[string, string, () => Object3D]>([
    ['positionX', '{Escape}', placed],
    ['positionX', '{Tab}', placed],
    ['mvrName', '{Tab}', placed],
    ['function', '{Tab}', placed],
    ['patch', '{Tab}', placed],
    ['color', '{Tab}', () => Object.assign(placed(), { color: hexToXyY('#808080') })],
    ['color', '{Enter}', () => Object.assign(placed(), { color: { x: 0.3, y: 0, Y: 1 } })]
  ])('%s left with %s writes nothing and leaves the show saved', async (columnId, key, make) => {
    const object = make();
    const before = structuredClone(getObjectColumn(columnId)!.get(object));
    const cell = mountCell(columnId, object);
    await cell.user.dblClick(cell.open());
    await cell.user.keyboard(key);
    expect(getObjectColumn(columnId)!.get(object)).toEqual(before);
    expect(object.position.x).toBe(1.23456);
    expect(cell.sceneManager.hasUnsavedChanges()).toBe(false);
    expect(cell.open()).toBeTruthy();
  });

  it.each(['', '-3', '0'])('a truss length of "%s" is refused and the truss keeps 10 m', async (typed) => {
    const refusal = vi.spyOn(notifications, 'error');
    const object = truss();
    const cell = await typeInto('trussLength', object, typed);
    expect(object.length).toBe(10);
    expect(refusal).toHaveBeenCalledWith(TRUSS_LENGTH_REFUSED);
    expect(cell.sceneManager.hasUnsavedChanges()).toBe(false);
  });

  it.each([
    ['a grey set on a card', '#808080', hexToXyY('#808080')],
    ['a colour with y 0', '#000000', { x: 0.3, y: 0, Y: 1 }]
  ])('the colour cell opens %s at %s', async (_case, hex, color) => {
    const cell = mountCell('color', Object.assign(placed(), { color }));
    await cell.user.dblClick(cell.open());
    expect(editorField().value).toBe(hex);
  });
});

describe('scene-table cell texts', () => {
  const SPEC = 'Robe_Lighting@Robin_MMX_Blade@2023-07-25__Beam_revision.gdtf';
  const long = () => {
    const fixture = makeFixture({ name: 'Robe Lighting Robin MMX Blade 12', spec: SPEC });
    fixture.uuid = '6f1c2a9e-3b4d-4e8f-9a0b-1c2d3e4f5a6b';
    return fixture;
  };

  it.each([
    ['an editable cell', 'mvrName', 'Robe Lighting Robin MMX Blade 12'],
    ['a read-only cell', 'uuid', '6f1c2a9e-3b4d-4e8f-9a0b-1c2d3e4f5a6b'],
    ['a cell of a fixture-type field', 'gdtfSpec', SPEC]
  ])('%s keeps its whole text in its title, however narrow its column', (_, columnId, text) => {
    mountCell(columnId, long());
    const shown = screen.getByText(text);
    expect(shown.getAttribute('title')).toBe(text);
  });
});
