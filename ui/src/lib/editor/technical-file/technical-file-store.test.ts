import { get } from 'svelte/store';
import { beforeEach, describe, expect, it } from 'vitest';
import {
  addBlock,
  addPage,
  createBlock,
  initialTechnicalFile,
  removeBlock,
  removePage,
  technicalFileStore,
  updateBlock
} from '$lib/services/technical-file';
import { defaultBlockConfig } from './block-defaults';
import { defaultBlockRect } from './page-geometry';

const pages = () => get(technicalFileStore).pages;

beforeEach(() => technicalFileStore.set(initialTechnicalFile()));

describe('technical file store', () => {
  it('keeps at least one page', () => {
    const [only] = pages();
    removePage(only.id);
    expect(pages()).toEqual([only]);
    addPage();
    removePage(only.id);
    expect(pages()).toHaveLength(1);
    expect(pages()[0].id).not.toBe(only.id);
  });

  it('adds blocks on top, updates a copy and removes them', () => {
    const pageId = pages()[0].id;
    const first = createBlock('legend', defaultBlockRect(), defaultBlockConfig('legend'));
    const second = createBlock('text-field', defaultBlockRect(), defaultBlockConfig('text-field'));
    addBlock(pageId, first);
    addBlock(pageId, second);
    expect(pages()[0].blocks.map((block) => block.id)).toEqual([first.id, second.id]);
    const before = pages()[0].blocks[0];
    updateBlock(pageId, first.id, { rect: { x: 0, y: 0, w: 10, h: 10 } });
    const after = pages()[0].blocks[0];
    expect(after).not.toBe(before);
    expect(after).toEqual({ ...first, rect: { x: 0, y: 0, w: 10, h: 10 } });
    removeBlock(pageId, first.id);
    expect(pages()[0].blocks).toEqual([second]);
  });

  it('an unknown page or block changes nothing', () => {
    const before = get(technicalFileStore);
    updateBlock('missing', 'none', { rect: { x: 1, y: 1, w: 1, h: 1 } });
    updateBlock(before.pages[0].id, 'none', { rect: { x: 1, y: 1, w: 1, h: 1 } });
    expect(get(technicalFileStore).pages[0]).toBe(before.pages[0]);
  });

  it('gives new blocks their type defaults', () => {
    expect(defaultBlockConfig('viewport-image')).toEqual({ viewId: null, viewName: null });
    expect(defaultBlockConfig('scene-table')).toEqual({ setupId: null, setupName: null });
    expect(defaultBlockConfig('legend')).toMatchObject({ showLayers: true, showClasses: false, showFixtureTypes: true, showUniverses: true });
    expect(defaultBlockConfig('text-field')).toEqual({ paragraphs: [{ runs: [{ text: '' }], fontSize: 'normal', align: 'left' }] });
  });
});
