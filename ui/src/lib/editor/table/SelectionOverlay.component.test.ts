import { render, screen } from '@testing-library/svelte';
import userEvent, { type UserEvent } from '@testing-library/user-event';
import { Vector3, type Object3D } from 'three';
import { describe, expect, it, vi } from 'vitest';
import { MVRFocusPoint, MVRGroupObject, MVRTruss } from '../scene-model';
import { domSceneManager, domShow } from '../testing/dom-scene';
import { makeFixture } from '../testing/fixtures';
import SelectionOverlay from './SelectionOverlay.svelte';
import { applyCellCommit } from './cell-commit';
import { getObjectColumn } from '../columns/columns';

describe('selection overlay bulk bar', () => {
  it('a kind section header opens the bulk bar over its objects, and the entry numbers them', async () => {
    const fixtures = [1, 2, 3].map((k) => makeFixture({ name: `Spot ${k}` }));
    const truss = new MVRTruss('LX1');
    const { sceneManager } = domShow(...fixtures, truss);
    const user = userEvent.setup();
    render(SelectionOverlay, { selection: [...fixtures, truss], sceneManager });
    const [unitHeader] = screen.getAllByRole('button', { name: 'Unit #' });
    expect(unitHeader.title).toBe('Bulk edit this column for every Fixture');
    await user.click(unitHeader);
    expect(screen.getByText('Edit 3 Unit # values')).toBeTruthy();
    await user.type(screen.getByPlaceholderText('value / value+ / start/end'), '101+{Enter}');
    expect(fixtures.map((fixture) => fixture.unitNumber)).toEqual([101, 102, 103]);
    expect(screen.queryByPlaceholderText('value / value+ / start/end')).toBeNull();
  });

  it('draws only the rows in view of a large selection, and its bulk edit reaches every object', async () => {
    const fixtures = Array.from({ length: 200 }, (_, k) => makeFixture({ name: `Spot ${k + 1}` }));
    const { sceneManager } = domShow(...fixtures);
    const user = userEvent.setup();
    const { container } = render(SelectionOverlay, { selection: fixtures, sceneManager });
    expect(container.querySelectorAll('tr[data-uuid]').length).toBeLessThan(20);
    await user.click(screen.getByRole('button', { name: 'Unit #' }));
    await user.type(screen.getByPlaceholderText('value / value+ / start/end'), '1+{Enter}');
    expect(fixtures.map((fixture) => fixture.unitNumber)).toEqual(fixtures.map((_, k) => k + 1));
    expect(sceneManager.history.undoStack).toHaveLength(1);
  });

  it('every Shift-click of a run gives the bar\'s field the focus, so the typed entry fills the run', async () => {
    const fixtures = [1, 2, 3, 4].map((k) => makeFixture({ name: `Spot ${k}` }));
    const { sceneManager } = domShow(...fixtures);
    const user = userEvent.setup();
    const { container } = render(SelectionOverlay, { selection: fixtures, sceneManager });
    const idCell = (k: number) => container.querySelector(`tr[data-uuid="${fixtures[k].uuid}"] button[aria-label="Edit ID#"]`)!;
    await user.keyboard('{Shift>}');
    await user.click(idCell(0));
    await user.click(idCell(2));
    await user.keyboard('{/Shift}');
    expect(screen.getByText('Edit 3 ID# values')).toBeTruthy();
    await vi.waitFor(() => expect(document.activeElement).toBe(screen.getByPlaceholderText('value / value+ / start/end')));
    await user.keyboard('101/103{Enter}');
    expect(fixtures.map((fixture) => fixture.fixtureIDNumeric)).toEqual([101, 102, 103, 0]);
  });

  it('the single object\'s header opens the bar for that object; a click in the panel closes it', async () => {
    const fixture = makeFixture({ name: 'Spot 1' });
    const { sceneManager } = domShow(fixture);
    const user = userEvent.setup();
    render(SelectionOverlay, { selection: [fixture], sceneManager });
    await user.click(screen.getByRole('button', { name: 'ID#' }));
    expect(screen.getByText('Edit 1 ID# value')).toBeTruthy();
    await user.click(screen.getByRole('table'));
    expect(screen.queryByText('Edit 1 ID# value')).toBeNull();
  });
});

describe('selection overlay bulk Layer choice', () => {
  it('moves the selection as one undo step, and an undo then takes back that step and not an older one', async () => {
    const [a, b, other] = ['A', 'B', 'Other'].map((name) => makeFixture({ name }));
    const { sceneManager, layer } = domShow(a, b, other);
    const floor = sceneManager.createLayer('Floor');
    const user = userEvent.setup();
    const { container } = render(SelectionOverlay, { selection: [a, b], sceneManager });
    const rig = sceneManager.createLayer('Rig');
    applyCellCommit(sceneManager, getObjectColumn('layer')!, other, rig.uuid, true);
    await user.click(screen.getByRole('button', { name: 'Layer' }));
    expect(screen.getByText('Set 2 Layer values')).toBeTruthy();
    await user.selectOptions(container.querySelector('select')!, floor.uuid);
    expect([a.parent, b.parent, other.parent]).toEqual([floor, floor, rig]);
    expect(sceneManager.history.undoStack.at(-1)?.label).toBe('Batch set Layer (2)');
    sceneManager.history.undo();
    expect([a.parent, b.parent, other.parent]).toEqual([layer, layer, rig]);
  });
});

// Focus point A at x = 1 in the layer Rig; focus point B 4 m along a truss turned a quarter
// about Y in the layer Floor; both selected.
function twoParents() {
  const sceneManager = domSceneManager();
  const rig = sceneManager.createLayer('Rig');
  const floor = sceneManager.createLayer('Floor');
  const [a, b] = [new MVRFocusPoint(), new MVRFocusPoint()];
  a.name = 'A';
  b.name = 'B';
  a.position.x = 1;
  b.position.x = 4;
  const truss = new MVRTruss('LX1');
  truss.position.set(0, 3, 0);
  truss.rotation.y = Math.PI / 2;
  truss.add(b);
  rig.add(a);
  floor.add(truss);
  sceneManager.selection.selectMultiple([a, b]);
  return { sceneManager, rig, floor, truss, a, b };
}

type TwoParents = ReturnType<typeof twoParents>;
const worldOf = (object: Object3D) => object.getWorldPosition(new Vector3()).toArray().map((v) => Math.round(v * 1e6) / 1e6 + 0);

describe('selection overlay of objects in two parents', () => {
  it.each([
    ['Pos X of B typed 7', 'B', 'Pos X', async (user: UserEvent, field: HTMLElement) => {
      await user.clear(field);
      await user.type(field, '7{Enter}');
    }, (s: TwoParents) => [s.b.parent, s.b.position.x, s.a.position.x], (s: TwoParents) => [[s.truss, 7, 1], [s.truss, 4, 1]]],
    ['Layer of A set to Floor', 'A', 'Layer', async (user: UserEvent, field: HTMLElement, s: TwoParents) => {
      await user.selectOptions(field, s.floor.uuid);
    }, (s: TwoParents) => [s.a.parent, worldOf(s.a)], (s: TwoParents) => [[s.floor, [1, 0, 0]], [s.rig, [1, 0, 0]]]]
  ])('%s holds after the selection is cleared, and undo takes it back', async (_case, name, label, edit, seen, expected) => {
    const s = twoParents();
    const [after, undone] = expected(s);
    const user = userEvent.setup();
    const { container, rerender } = render(SelectionOverlay, { selection: [s.a, s.b], sceneManager: s.sceneManager });
    const cell = (object: Object3D, column: string) => container.querySelector<HTMLElement>(`tr[data-uuid="${object.uuid}"] button[aria-label="Edit ${column}"]`)!;
    expect([cell(s.a, 'Pos X').textContent, cell(s.b, 'Pos X').textContent]).toEqual(['1', '4']);
    await user.dblClick(cell(name === 'A' ? s.a : s.b, label));
    await vi.waitFor(() => expect(document.activeElement?.matches('input, select')).toBe(true));
    await edit(user, document.activeElement as HTMLElement, s);
    s.sceneManager.clearSelection();
    await rerender({ selection: [] });
    expect(seen(s)).toEqual(after);
    s.sceneManager.history.undo();
    expect(seen(s)).toEqual(undone);
  });
});

describe('selection overlay header', () => {
  it('shows a new name of the selected object or group once the show reports the change', async () => {
    const truss = new MVRTruss('LX1');
    const [x, y] = [makeFixture({ name: 'X' }), makeFixture({ name: 'Y' })];
    const { sceneManager, layer } = domShow(truss);
    const group = new MVRGroupObject('Wash');
    group.add(x, y);
    layer.add(group);
    const { rerender } = render(SelectionOverlay, { selection: [truss], sceneManager });
    truss.name = 'LX2';
    sceneManager.files.markDirty();
    expect(await screen.findByText('Truss — LX2')).toBeTruthy();
    await rerender({ selection: [x, y] });
    sceneManager.renameGroup(group.uuid, 'Spots');
    await vi.waitFor(() => expect(screen.getByLabelText<HTMLInputElement>('Group name').value).toBe('Spots'));
  });
});
