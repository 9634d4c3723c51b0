import { render, screen, within } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { tick } from 'svelte';
import { describe, expect, it } from 'vitest';
import { domShow } from '../../testing/dom-scene';
import { createEditorViews } from '../../views/editor-views.svelte';
import ViewDrawer from './ViewDrawer.svelte';

// The View drawer as the page shows it: its properties read from the page's views when the
// drawer reads them, the page's copies following the show.
function viewDrawer() {
  const { sceneManager } = domShow();
  const views = createEditorViews(() => sceneManager);
  const props = {} as typeof views.drawerProps;
  for (const key of Object.keys(views.drawerProps)) {
    Object.defineProperty(props, key, { enumerable: true, get: () => views.drawerProps[key as keyof typeof props] });
  }
  return { sceneManager, views, props };
}

const recallButtons = (prefix = 'Recall — ') =>
  screen.queryAllByRole('button', { name: new RegExp(`^${prefix}`) }).map((button) => button.textContent?.trim());
const cameraChoices = () =>
  within(screen.getByRole('combobox'))
    .getAllByRole('option')
    .slice(1)
    .map((option) => option.textContent);

describe('view drawer', () => {
  it('shows views and cameras saved, renamed and deleted, wherever the edit was made, at once', async () => {
    const { sceneManager, views, props } = viewDrawer();
    views.attach(sceneManager);
    const front = sceneManager.saveView('Front');
    sceneManager.saveView('Back');
    const wide = sceneManager.saveCamera('Wide');
    sceneManager.saveCamera('Tight');
    render(ViewDrawer, { props });
    const user = userEvent.setup();
    expect(recallButtons()).toEqual(['Wide', 'Tight', 'Front', 'Back']);

    // Renamed in the drawer.
    const [, , frontRow] = screen.getAllByRole('button', { name: 'Rename' });
    await user.click(frontRow);
    await user.clear(screen.getByRole('textbox'));
    await user.type(screen.getByRole('textbox'), 'Stage{Enter}');
    expect(recallButtons()).toEqual(['Wide', 'Tight', 'Stage', 'Back']);

    // Renamed and deleted by the managers themselves.
    sceneManager.cameraManager.renameCamera(wide.id, 'Wide Shot');
    await tick();
    expect(recallButtons()).toEqual(['Wide Shot', 'Tight', 'Stage', 'Back']);
    await user.click(screen.getAllByRole('button', { name: 'Expand' })[0]);
    expect(cameraChoices()).toEqual(['Wide Shot', 'Tight']);
    sceneManager.cameraManager.renameCamera(wide.id, 'Long');
    sceneManager.viewManager.delete(front.id);
    await tick();
    expect(recallButtons()).toEqual(['Long', 'Tight', 'Back']);
    expect(screen.queryByRole('combobox')).toBeNull();
    await user.click(screen.getByRole('button', { name: 'Expand' }));
    expect(cameraChoices()).toEqual(['Long', 'Tight']);
  });

  it("keeps a row's rename with its view when a view above it is deleted", async () => {
    const { sceneManager, views, props } = viewDrawer();
    views.attach(sceneManager);
    const front = sceneManager.saveView('Front');
    const back = sceneManager.saveView('Back');
    render(ViewDrawer, { props });
    const user = userEvent.setup();
    await user.click(screen.getAllByRole('button', { name: 'Rename' })[1]);
    await user.click(screen.getByRole('button', { name: 'Delete' }));
    expect(sceneManager.viewManager.getAll().map((view) => view.id)).toEqual([back.id]);
    expect((screen.getByRole('textbox') as HTMLInputElement).value).toBe('Back');
    await user.type(screen.getByRole('textbox'), ' row{Enter}');
    expect(sceneManager.viewManager.getAll().map((view) => [view.id, view.name])).toEqual([[back.id, 'Back row']]);
    expect(front.name).toBe('Front');
  });

  it('lists a show whose file gives two views and two cameras the same id, each with an id of its own', async () => {
    const { sceneManager, views, props } = viewDrawer();
    views.attach(sceneManager);
    const view = sceneManager.saveView('Front');
    const camera = sceneManager.saveCamera('Wide');
    sceneManager.viewManager.loadAll([view, { ...view, name: 'Front again' }]);
    sceneManager.cameraManager.setCameras([camera, { ...camera, name: 'Wide again' }]);
    sceneManager.notifyChanges();
    render(ViewDrawer, { props });
    await tick();
    expect(recallButtons()).toEqual(['Wide', 'Wide again', 'Front', 'Front again']);
    const ids = [...sceneManager.viewManager.getAll(), ...sceneManager.camerasList].map((record) => record.id);
    expect(new Set(ids).size).toBe(4);
  });
});
