import { render, screen, waitFor } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { SCENE_MANAGER_CONTEXT } from '../core/context';
import { domShow } from '../testing/dom-scene';
import { createViewsState } from '../views/views-state.svelte';
import ViewportImageBlock from './ViewportImageBlock.svelte';

const listed = () => screen.queryAllByRole('listitem').map((item) => item.textContent?.trim());

describe('viewport image block', () => {
  it('lists the views saved, renamed and deleted in the View drawer while its picker is open', async () => {
    const { sceneManager } = domShow();
    const drawer = createViewsState(() => sceneManager);
    const onConfigChange = vi.fn();
    render(ViewportImageBlock, {
      props: { config: { viewId: null, viewName: null }, rect: { x: 0, y: 0, w: 120, h: 60 }, onConfigChange, onPopoverChange: () => {} },
      context: new Map([[SCENE_MANAGER_CONTEXT, { get: () => sceneManager }]])
    });
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: 'Configure view' }));
    expect(screen.getByText('No saved views in this show')).toBeTruthy();

    drawer.openSaveModal();
    drawer.confirmSave();
    drawer.openSaveModal();
    drawer.saveName = 'Front';
    drawer.confirmSave();
    await waitFor(() => expect(listed()).toEqual(['View 1', 'Front']));
    const [first, front] = sceneManager.viewManager.getAll();

    drawer.rename(first.id, 'Wide');
    await waitFor(() => expect(listed()).toEqual(['Wide', 'Front']));
    drawer.remove(first.id);
    await waitFor(() => expect(listed()).toEqual(['Front']));

    await user.click(screen.getByRole('button', { name: 'Front' }));
    expect(onConfigChange).toHaveBeenCalledWith({ viewId: front.id, viewName: 'Front' });
  });
});
