import { render, screen } from '@testing-library/svelte';
import { describe, expect, it } from 'vitest';
import { getObjectColumn } from '../columns/columns';
import { MVRTruss } from '../scene-model';
import { applyBulkEdit } from '../table/bulk-edit';
import { applyCellCommit } from '../table/cell-commit';
import { domShow } from '../testing/dom-scene';
import { makeFixture } from '../testing/fixtures';
import InfoDrawer from './InfoDrawer.svelte';

const nameColumn = getObjectColumn('mvrName')!;

describe('info drawer active selection', () => {
  it('follows a rename of the selected object, its undo and a bulk rename of the selection', async () => {
    const truss = new MVRTruss('Truss_1797511321628');
    const spot = makeFixture({ name: 'Spot 1' });
    const { sceneManager } = domShow(truss, spot);
    const shown = () => screen.getByTestId('active-selection').textContent;
    const { rerender } = render(InfoDrawer, { selectedObjects: [truss], sceneManager });
    expect(shown()).toBe('1 object — Truss_1797511321628');

    applyCellCommit(sceneManager, nameColumn, truss, 'LX2', true);
    expect(await screen.findByText('1 object — LX2')).toBeTruthy();
    sceneManager.history.undo();
    expect(await screen.findByText('1 object — Truss_1797511321628')).toBeTruthy();

    await rerender({ selectedObjects: [truss, spot] });
    expect(shown()).toBe('2 objects — Truss_1797511321628, Spot 1');
    applyBulkEdit(sceneManager, nameColumn, [truss, spot], { kind: 'increment', base: 'LX', startAt: null });
    expect(await screen.findByText('2 objects — LX 1, LX 2')).toBeTruthy();
  });
});
