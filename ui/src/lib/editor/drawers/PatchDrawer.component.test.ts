import { render, screen, waitFor } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { deleteSelection } from '../page/scene-keys';
import { domShow } from '../testing/dom-scene';
import { fixtureOf } from '../testing/fixtures';
import PatchDrawer from './PatchDrawer.svelte';

describe('patch drawer', () => {
  it('a removed fixture leaves the list and its channels; undo brings it back', async () => {
    const spots = [fixtureOf(10, { name: 'Spot 1', at: [1, 1] }), fixtureOf(10, { name: 'Spot 2', at: [1, 11] })];
    const { sceneManager } = domShow(...spots);
    const user = userEvent.setup();
    const view = render(PatchDrawer, { sceneManager, selectedObjects: [] });
    expect(screen.getByText('Fixtures in U1 (2)')).toBeTruthy();
    sceneManager.selection.selectObject(spots[0]);
    deleteSelection(sceneManager);
    await waitFor(() => expect(screen.getByText('Fixtures in U1 (1)')).toBeTruthy());
    await user.click(screen.getByRole('button', { name: 'Channel 1' }));
    expect(sceneManager.getSelectedObjects()).toEqual([]);
    sceneManager.history.undo();
    await waitFor(() => expect(screen.getByText('Fixtures in U1 (2)')).toBeTruthy());
    view.unmount();
  });

  it('while closed reads nothing of the patch, and lists it as it is once opened', async () => {
    const spots = [fixtureOf(10, { name: 'Spot 1', at: [1, 1] }), fixtureOf(10, { name: 'Spot 2', at: [1, 11] })];
    const { sceneManager } = domShow(...spots);
    const read = vi.spyOn(sceneManager.patchManager, 'getUniverses');
    const view = render(PatchDrawer, { sceneManager, selectedObjects: [], open: false });
    read.mockClear();
    sceneManager.selection.selectObject(spots[0]);
    deleteSelection(sceneManager);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(read).not.toHaveBeenCalled();
    await view.rerender({ sceneManager, selectedObjects: [], open: true });
    await waitFor(() => expect(screen.getByText('Fixtures in U1 (1)')).toBeTruthy());
    view.unmount();
  });
});
