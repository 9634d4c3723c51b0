import { render, screen } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import type { Object3D } from 'three';
import { describe, expect, it, vi } from 'vitest';
import { SCENE_MANAGER_CONTEXT } from '../core/context';
import type { ShowChange } from '../managers/show-change';
import { MVRSupport, MVRTruss } from '../scene-model';
import { domShow } from '../testing/dom-scene';
import { fixtureOf } from '../testing/fixtures';
import ObjectPropertiesModal from './ObjectPropertiesModal.svelte';
import { registerPropertyCards } from './register-property-cards';

registerPropertyCards();

// The properties dialog of one object of a one-layer show, as the editor page opens it: the
// dialog is made with the page, before the show has loaded.
function openCard(object: Object3D) {
  const { sceneManager } = domShow(object);
  const onSave = vi.fn();
  let loaded: typeof sceneManager | null = null;
  const view = render(ObjectPropertiesModal, {
    props: { open: false, object, onSave, onClose: () => {} },
    context: new Map([[SCENE_MANAGER_CONTEXT, { get: () => loaded }]])
  });
  loaded = sceneManager;
  view.rerender({ open: true, object, onSave, onClose: () => {} });
  return { sceneManager, onSave, user: userEvent.setup() };
}

// What a save could wrongly touch: placement, colour, IDs, patch and the history.
const snapshot = (object: Object3D, history: { undoStack: unknown[] }) => ({
  ...Object.fromEntries(
    ['color', 'customId', 'customIdType', 'chainLength', 'length', 'fixtureID', 'fixtureIDNumeric', 'unitNumber', 'addresses'].map(
      (key) => [key, structuredClone((object as unknown as Record<string, unknown>)[key])]
    )
  ),
  position: object.position.toArray(),
  rotation: object.rotation.toArray(),
  undo: history.undoStack.length
});

describe('property cards', () => {
  const placed = <T extends Object3D>(object: T): T => {
    object.position.set(1.23456, 0.001, -2.5);
    object.rotation.set(0, (12.34 * Math.PI) / 180, 0);
    return object;
  };

  it.each([
    ['a patched fixture without colour or custom IDs', () => placed(fixtureOf(8, { name: 'Spot 1', at: [1, 9], id: 3 }))],
    ['a truss', () => placed(Object.assign(new MVRTruss('LX1'), { length: 6 }))],
    ['a support', () => placed(Object.assign(new MVRSupport('Motor'), { chainLength: 1.23456 }))]
  ])('Save Changes on %s without typing changes nothing', async (_case, make) => {
    const object = make();
    const { sceneManager, onSave, user } = openCard(object);
    const before = snapshot(object, sceneManager.history);
    await user.click(screen.getByRole('button', { name: 'Save Changes' }));
    expect(onSave).toHaveBeenCalledOnce();
    expect(snapshot(object, sceneManager.history)).toEqual(before);
  });

  it('a fixture card writes only the field typed into, told as a move of the fixture as a Pos Y cell tells it', async () => {
    const fixture = placed(fixtureOf(8, { name: 'Spot 1', at: [1, 9], id: 3 }));
    const { sceneManager, user } = openCard(fixture);
    const changes: ShowChange[] = [];
    sceneManager.subscribeToChanges((change) => changes.push(change));
    const before = snapshot(fixture, sceneManager.history);
    await user.clear(screen.getByRole('spinbutton', { name: 'Position Y' }));
    await user.type(screen.getByRole('spinbutton', { name: 'Position Y' }), '2.5');
    await user.click(screen.getByRole('button', { name: 'Save Changes' }));
    expect(snapshot(fixture, sceneManager.history)).toEqual({ ...before, position: [1.23456, 2.5, -2.5] });
    expect(changes.map(({ moved, drawn, stored }) => [moved, drawn, stored])).toEqual([[[fixture], [], []]]);
  });

  it('a name typed on the card is one edit of its object: the show is unsaved and the change names it', async () => {
    const fixture = fixtureOf(8, { name: 'Spot 1', at: [1, 9] });
    const { sceneManager, user } = openCard(fixture);
    const changes: ShowChange[] = [];
    sceneManager.subscribeToChanges((change) => changes.push(change));
    const name = await screen.findByPlaceholderText('Object name');
    await user.clear(name);
    await user.type(name, 'Key Spot');
    await user.click(screen.getByRole('button', { name: 'Save Changes' }));
    expect(fixture.name).toBe('Key Spot');
    expect(sceneManager.files.getCurrentFile().isDirty).toBe(true);
    expect(changes).toHaveLength(1);
    expect([...changes[0].stored]).toEqual([fixture]);
  });

  it('a changed address is set through the patch manager as one undo step', async () => {
    const fixture = fixtureOf(8, { name: 'Spot 1', at: [1, 9] });
    const { sceneManager, user } = openCard(fixture);
    const address = screen.getByRole('spinbutton', { name: /Address/ });
    await user.clear(address);
    await user.type(address, '100');
    await user.click(screen.getByRole('button', { name: 'Save Changes' }));
    expect(fixture.addresses).toEqual([{ break: 0, universe: 1, address: 100 }]);
    expect(sceneManager.history.undoStack.map((command) => command.label)).toEqual(['Set address 1.100']);
  });
});
