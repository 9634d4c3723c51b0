import { fireEvent, render, screen } from '@testing-library/svelte';
import userEvent from '@testing-library/user-event';
import { get } from 'svelte/store';
import { describe, expect, it } from 'vitest';
import { createBlock, technicalFileStore } from '$lib/services/technical-file';
import TechnicalFilePageView from './TechnicalFilePageView.svelte';

const RECT = { x: 55, y: 110, w: 105, h: 75 };

function pageWithText() {
  const block = createBlock('text-field', RECT, {
    paragraphs: [{ runs: [{ text: 'Stage left' }], fontSize: 'normal', align: 'left' }]
  });
  const page = { id: 'page-1', blocks: [block] };
  technicalFileStore.set({ pages: [page] });
  render(TechnicalFilePageView, { page, pageNumber: 1, scale: 1, canDelete: false, onDeletePage: () => {} });
  return () => get(technicalFileStore).pages[0].blocks[0].rect;
}

describe('text field block', () => {
  it('while editing, a press and drag in the text selects and leaves the block where it is', async () => {
    const rect = pageWithText();
    await userEvent.setup().dblClick(screen.getByText('Stage left'));
    const text = document.querySelector('.ProseMirror') as HTMLElement;
    expect(text).toBeTruthy();
    const press = new MouseEvent('mousedown', { bubbles: true, cancelable: true, clientX: 100, clientY: 100 });
    text.dispatchEvent(press);
    expect(press.defaultPrevented).toBe(false);
    await fireEvent.mouseMove(window, { clientX: 300, clientY: 260 });
    await fireEvent.mouseUp(window);
    expect(rect()).toEqual(RECT);
  });

  it('a press on the frame of a block not being edited still moves it on the 5 mm grid', async () => {
    const rect = pageWithText();
    await fireEvent.mouseDown(screen.getByText('Stage left'), { clientX: 100, clientY: 100 });
    await fireEvent.mouseMove(window, { clientX: 100 + 20 * 3.7795275591, clientY: 100 });
    await fireEvent.mouseUp(window);
    expect(rect()).toEqual({ ...RECT, x: 75 });
  });
});
