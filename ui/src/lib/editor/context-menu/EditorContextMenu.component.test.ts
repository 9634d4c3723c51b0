import { render, screen, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { MVRFixture, MVRTruss } from '../scene-model';
import { domShow } from '../testing/dom-scene';
import EditorContextMenu from './EditorContextMenu.svelte';
import { buildViewportContextMenu } from './viewport-menu';

describe('viewport context menu', () => {
  it('lists trusses that share a name and rigs to the one chosen', async () => {
    const spot = new MVRFixture('Spot 1');
    const [first, second] = [new MVRTruss('LX1'), new MVRTruss('LX1')];
    second.position.set(0, 5, 0);
    const { sceneManager, layer } = domShow(spot, first);
    layer.name = 'Rig';
    sceneManager.createLayer('Rig').add(second);
    sceneManager.selection.selectObject(spot);
    const items = buildViewportContextMenu([spot], sceneManager, {});
    const user = userEvent.setup();
    render(EditorContextMenu, { x: 10, y: 10, items, onClose: () => {} });

    await user.hover(screen.getByRole('menuitem', { name: 'Attach to Truss' }));
    const trusses = within(screen.getAllByRole('menu').at(-1)!).getAllByRole('menuitem', { name: 'LX1' });
    expect(trusses).toHaveLength(2);
    await user.click(trusses[1]);
    expect(spot.rigging?.trussUuid).toBe(second.uuid);
  });

  it('opens the Select sub-menu with two layers of one name', async () => {
    const { sceneManager } = domShow();
    sceneManager.createLayer('Main Layer');
    const user = userEvent.setup();
    render(EditorContextMenu, { x: 10, y: 10, items: buildViewportContextMenu([], sceneManager, {}), onClose: () => {} });
    await user.hover(screen.getByRole('menuitem', { name: 'Select' }));
    await user.hover(screen.getByRole('menuitem', { name: 'By Layer' }));
    expect(screen.getAllByRole('menuitem', { name: 'Main Layer' })).toHaveLength(2);
  });
});
