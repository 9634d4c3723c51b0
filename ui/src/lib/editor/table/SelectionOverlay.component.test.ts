import { render, screen } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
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
