import { render, screen } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { MVRTruss } from '../scene-model';
import { domShow } from '../testing/dom-scene';
import { makeFixture } from '../testing/fixtures';
import SelectionOverlay from './SelectionOverlay.svelte';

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
