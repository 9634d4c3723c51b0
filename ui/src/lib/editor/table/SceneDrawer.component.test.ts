import { render, screen, waitFor } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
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

// The drawer's setup select and the field of the name dialog that is open.
const setupSelect = () => screen.getByRole('combobox', { name: 'Table setup' }) as HTMLSelectElement;
const shownSetup = () => setupSelect().selectedOptions[0]?.textContent?.trim();
const nameField = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const selectedText = (field: HTMLInputElement) => field.value.slice(field.selectionStart ?? 0, field.selectionEnd ?? 0);

function drawerWithSetups() {
  const { sceneManager } = domShow(makeFixture({ name: 'Spot 1' }));
  render(SceneDrawer, { sceneManager, selectedObjects: [], open: true });
  return { sceneManager, user: userEvent.setup(), names: () => sceneManager.tableSetupManager.savedSetups.map((setup) => setup.name) };
}

describe('scene drawer setups', () => {
  it('saves with "+", applies the setup editor to the current setup alone, and saves that under a name typed over the old one', async () => {
    const { sceneManager, user, names } = drawerWithSetups();
    await user.click(screen.getByTitle('Save current Setup'));
    await waitFor(() => expect(document.activeElement).toBe(nameField('Setup name')));
    expect(nameField('Setup name').value).toBe('');
    await user.keyboard('Patch Sheet{Enter}');
    await waitFor(() => expect(shownSetup()).toBe('Patch Sheet'));
    const [sheet] = sceneManager.tableSetupManager.savedSetups;
    expect(sceneManager.hasUnsavedChanges()).toBe(true);

    await user.click(screen.getByRole('button', { name: 'Setup' }));
    await user.click(await screen.findByRole('checkbox', { name: 'Weight (kg)' }));
    await user.click(screen.getByRole('button', { name: 'Apply Setup' }));
    await waitFor(() => expect(screen.queryByRole('columnheader', { name: 'Weight (kg)' })).toBeNull());
    // The edit is the drawer's current setup; the stored one keeps its columns until it is
    // saved again, and the select offers the default entry meanwhile.
    expect(sceneManager.tableSetupManager.recall(sheet.id)?.visibleColumnIds).toContain('gdtfWeight');
    expect(shownSetup()).toBe('— Default (all objects) —');

    await user.click(screen.getByTitle('Save current Setup'));
    await waitFor(() => expect(document.activeElement).toBe(nameField('Setup name')));
    await waitFor(() => expect(selectedText(nameField('Setup name'))).toBe('Patch Sheet'));
    await user.keyboard('Patch List{Enter}');
    await waitFor(() => expect(shownSetup()).toBe('Patch List'));
    expect(names()).toEqual(['Patch Sheet', 'Patch List']);
    expect(sceneManager.tableSetupManager.savedSetups[1].visibleColumnIds).not.toContain('gdtfWeight');
  });

  it.each([
    ['Save current Setup', 'Setup name'],
    ['Save current Setup as a template', 'Template name']
  ])('the dialog of "%s" opens with the current setup\'s name selected, so typing replaces it', async (opener, label) => {
    const { sceneManager, user } = drawerWithSetups();
    const sheet = sceneManager.tableSetupManager.save({ id: '', name: 'Patch Sheet', visibleColumnIds: ['mvrName'], sort: [], filters: {} });
    await waitFor(() => expect(screen.getByRole('option', { name: 'Patch Sheet' })).toBeTruthy());
    await user.selectOptions(setupSelect(), sheet.id);
    await user.click(screen.getByTitle(opener));
    await waitFor(() => expect(document.activeElement).toBe(nameField(label)));
    await waitFor(() => expect(selectedText(nameField(label))).toBe('Patch Sheet'));
    await user.keyboard('Patch List');
    expect(nameField(label).value).toBe('Patch List');
  });
});
