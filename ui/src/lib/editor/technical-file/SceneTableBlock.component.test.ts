import { fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SCENE_MANAGER_CONTEXT } from '../core/context';
import { domShow } from '../testing/dom-scene';
import { makeFixture } from '../testing/fixtures';
import SceneTableBlock from './SceneTableBlock.svelte';

const ROW_PX = 20;

afterEach(() => vi.restoreAllMocks());

// A table of `rows` fixtures in a block `heightPx` high: the header takes the first row's
// height, and each object row the next.
function tableIn(rows: number, heightPx: number) {
  const { sceneManager } = domShow(...Array.from({ length: rows }, (_, n) => makeFixture({ name: `Spot ${n + 1}` })));
  const setup = sceneManager.tableSetupManager.save({ id: 'list', name: 'List', visibleColumnIds: ['mvrName'], sort: [], filters: {} });
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
    const rows = [...document.querySelectorAll('tr[data-uuid]')];
    const index = rows.indexOf(this);
    const top = index < 0 ? 0 : ROW_PX * (index + 1);
    return DOMRect.fromRect({ x: 0, y: top, width: 400, height: index < 0 ? heightPx : ROW_PX });
  });
  render(SceneTableBlock, {
    props: { config: { setupId: setup.id, setupName: setup.name }, scale: 1, onConfigChange: () => {}, onPopoverChange: () => {} },
    context: new Map([[SCENE_MANAGER_CONTEXT, { get: () => sceneManager }]])
  });
}

const overflowMark = () => document.querySelector('[title^="Table overflows"]');

describe('scene table block', () => {
  it('marks a block that cannot hold every row and hides the rows it cuts, a row cut mid-way counted as left out', async () => {
    // Rows end at 40, 60, …, 160 px; the block ends at 110 px.
    tableIn(7, 110);
    await waitFor(() => expect(overflowMark()?.getAttribute('title')).toBe('Table overflows — 3 of 7 rows not shown — resize block'));
    // The rows left out are not drawn, so no half row shows on the page or in the PDF.
    const hidden = [...document.querySelectorAll<HTMLElement>('tr[data-uuid]')].map((row) => row.style.visibility === 'hidden');
    expect(hidden).toEqual([false, false, false, false, true, true, true]);
    // The PDF says it in a toast instead of printing the mark.
    expect(overflowMark()?.hasAttribute('data-html2canvas-ignore')).toBe(true);
  });

  it('leaves a block that holds every row unmarked', async () => {
    tableIn(4, 100);
    await waitFor(() => expect(document.querySelectorAll('tr[data-uuid]')).toHaveLength(4));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(overflowMark()).toBeNull();
  });

  it('lists a setup saved while its picker is open', async () => {
    const { sceneManager } = domShow(makeFixture({ name: 'Spot 1' }));
    render(SceneTableBlock, {
      props: { config: { setupId: null, setupName: null }, scale: 1, onConfigChange: () => {}, onPopoverChange: () => {} },
      context: new Map([[SCENE_MANAGER_CONTEXT, { get: () => sceneManager }]])
    });
    await fireEvent.click(screen.getByTitle('Configure table setup'));
    expect(screen.getByText('No saved Table Setups')).toBeTruthy();
    sceneManager.tableSetupManager.save({ id: '', name: 'Front', visibleColumnIds: ['mvrName'], sort: [], filters: {} });
    sceneManager.files.markDirty();
    await waitFor(() => expect(screen.getByRole('button', { name: 'Front' })).toBeTruthy());
    expect(screen.queryByText('No saved Table Setups')).toBeNull();
  });
});
