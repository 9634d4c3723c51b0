import { render, screen, waitFor } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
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
});
