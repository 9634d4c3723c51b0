import { writable } from 'svelte/store';
import { newUuid } from '$lib/editor/scene-model';

export interface BlockRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface ViewportImageConfig {
  viewId: string | null;
  viewName: string | null;
}

export interface SceneTableConfig {
  setupId: string | null;
  setupName: string | null;
  fontSize?: number;
}

export interface LegendBlockConfig {
  showLayers: boolean;
  showClasses?: boolean;
  showFixtureTypes: boolean;
  showUniverses: boolean;
  showFixtureImages?: boolean;
  showPowerSummary?: boolean;
  fontSize?: number;
}

export type TextFontSize = 'small' | 'normal' | 'large';
export type TextAlign = 'left' | 'center' | 'right';

export interface TextRun {
  text: string;
  bold?: true;
  italic?: true;
}

export interface TextParagraph {
  runs: TextRun[];
  fontSize: TextFontSize;
  align: TextAlign;
}

export interface TextFieldConfig {
  paragraphs: TextParagraph[];
}

export interface BlockConfigs {
  'viewport-image': ViewportImageConfig;
  'scene-table': SceneTableConfig;
  legend: LegendBlockConfig;
  'text-field': TextFieldConfig;
}

export type BlockType = keyof BlockConfigs;

export interface TechnicalFileBlock<T extends BlockType = BlockType> {
  id: string;
  type: T;
  rect: BlockRect;
  config: BlockConfigs[T];
}

export interface TechnicalFilePage {
  id: string;
  // In drawing order: a later block lies over an earlier one.
  blocks: TechnicalFileBlock[];
}

export interface TechnicalFileState {
  pages: TechnicalFilePage[];
}

export const initialTechnicalFile = (): TechnicalFileState => ({ pages: [{ id: newUuid(), blocks: [] }] });

// The printable plot's pages, saved inside the show document; one for the whole application.
export const technicalFileStore = writable<TechnicalFileState>(initialTechnicalFile());

export function createBlock<T extends BlockType>(type: T, rect: BlockRect, config: BlockConfigs[T]): TechnicalFileBlock<T> {
  return { id: newUuid(), type, rect, config };
}

function updatePage(pageId: string, change: (page: TechnicalFilePage) => TechnicalFilePage): void {
  technicalFileStore.update((state) => ({
    ...state,
    pages: state.pages.map((page) => (page.id === pageId ? change(page) : page))
  }));
}

export function addPage(): void {
  technicalFileStore.update((state) => ({ ...state, pages: [...state.pages, { id: newUuid(), blocks: [] }] }));
}

// The last page stays.
export function removePage(pageId: string): void {
  technicalFileStore.update((state) =>
    state.pages.length <= 1 ? state : { ...state, pages: state.pages.filter((page) => page.id !== pageId) }
  );
}

export function addBlock(pageId: string, block: TechnicalFileBlock): void {
  updatePage(pageId, (page) => ({ ...page, blocks: [...page.blocks, block] }));
}

export function updateBlock(pageId: string, blockId: string, patch: Partial<TechnicalFileBlock>): void {
  updatePage(pageId, (page) =>
    page.blocks.some((block) => block.id === blockId)
      ? { ...page, blocks: page.blocks.map((block) => (block.id === blockId ? ({ ...block, ...patch } as TechnicalFileBlock) : block)) }
      : page
  );
}

export function removeBlock(pageId: string, blockId: string): void {
  updatePage(pageId, (page) => ({ ...page, blocks: page.blocks.filter((block) => block.id !== blockId) }));
}
