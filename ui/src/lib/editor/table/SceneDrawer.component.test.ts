import { render, screen, waitFor } from '@testing-library/svelte';
import { describe, expect, it, vi } from 'vitest';
import { domShow } from '../testing/dom-scene';
import { makeFixture } from '../testing/fixtures';
import SceneDrawer from './SceneDrawer.svelte';

describe('scene drawer', () => {
  it('while closed walks nothing of the show, and lists it as it is once opened', async () => {
    const { sceneManager, layer } = domShow(makeFixture({ name: 'Spot 1' }));
    const walk = vi.spyOn(sceneManager.transform, 'getDisplayChildren');
    const view = render(SceneDrawer, { sceneManager, selectedObjects: [], open: false });
    walk.mockClear();
    layer.add(makeFixture({ name: 'Spot 2' }));
    sceneManager.notifyChanges();
    await view.rerender({ sceneManager, selectedObjects: [], open: false });
    expect(walk).not.toHaveBeenCalled();
    await view.rerender({ sceneManager, selectedObjects: [], open: true });
    await waitFor(() => expect(screen.getByText('Spot 2')).toBeTruthy());
    expect(screen.getByText('Spot 1')).toBeTruthy();
  });
});
