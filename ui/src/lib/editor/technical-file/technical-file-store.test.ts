import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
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
import { newSceneManager } from '../show-document/show-fixture.testing';
import { defaultBlockConfig } from './block-defaults';
import { defaultBlockRect } from './page-geometry';

const pages = () => get(technicalFileStore).pages;

beforeEach(() => technicalFileStore.set(initialTechnicalFile()));
afterEach(() => vi.unstubAllGlobals());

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
    removeBlock(before.pages[0].id, 'none');
    expect(get(technicalFileStore).pages[0]).toBe(before.pages[0]);
  });

  it('gives new blocks their type defaults', () => {
    expect(defaultBlockConfig('viewport-image')).toEqual({ viewId: null, viewName: null });
    expect(defaultBlockConfig('scene-table')).toEqual({ setupId: null, setupName: null });
    expect(defaultBlockConfig('legend')).toMatchObject({ showLayers: true, showClasses: false, showFixtureTypes: true, showUniverses: true });
    expect(defaultBlockConfig('text-field')).toEqual({ paragraphs: [{ runs: [{ text: '' }], fontSize: 'normal', align: 'left' }] });
  });

  const legend = createBlock('legend', { x: 10, y: 10, w: 50, h: 40 }, defaultBlockConfig('legend'));
  const page = () => pages()[0].id;

  it.each([
    ['adding a page', true, () => addPage()],
    ['removing a page', true, () => (addPage(), removePage(page()))],
    ['removing the last page', false, () => removePage(page())],
    ['adding a block', true, () => addBlock(page(), createBlock('text-field', defaultBlockRect(), defaultBlockConfig('text-field')))],
    ['moving a block', true, () => updateBlock(page(), legend.id, { rect: { x: 20, y: 10, w: 50, h: 40 } })],
    ['a block setting changed', true, () => updateBlock(page(), legend.id, { config: { ...legend.config, showUniverses: false } })],
    ['a block left as it was', false, () => updateBlock(page(), legend.id, { rect: { ...legend.rect }, config: { ...legend.config } })],
    ['removing a block', true, () => removeBlock(page(), legend.id)],
  ])('%s marks the open show changed: %s', (_name, changed, edit) => {
    technicalFileStore.set({ pages: [{ id: 'p1', blocks: [legend] }] });
    const sceneManager = newSceneManager();
    edit();
    expect(sceneManager.hasUnsavedChanges()).toBe(changed);
    sceneManager.dispose();
  });
});
