import { writable } from 'svelte/store';
import { newUuid } from '$lib/editor/scene-model';
import type { BlockConfigs, BlockRect, BlockType, TechnicalFileBlock, TechnicalFilePage, TechnicalFileState } from '$lib/editor/show-document/records/technical-file';

export const initialTechnicalFile = (): TechnicalFileState => ({ pages: [{ id: newUuid(), blocks: [] }] });

// The printable plot's pages, saved inside the show document; one for the whole application.
export const technicalFileStore = writable<TechnicalFileState>(initialTechnicalFile());

export function createBlock<T extends BlockType>(type: T, rect: BlockRect, config: BlockConfigs[T]): TechnicalFileBlock<T> {
  return { id: newUuid(), type, rect, config };
}

const editListeners = new Set<() => void>();

// Tells `listener` of every edit of the pages and blocks; a show load setting the whole value is none.
export function onTechnicalFileEdit(listener: () => void): () => void {
  editListeners.add(listener);
  return () => editListeners.delete(listener);
}

// An edit that leaves the state as it was tells nobody.
function edit(change: (state: TechnicalFileState) => TechnicalFileState): void {
  let changed = false;
  technicalFileStore.update((state) => {
    const next = change(state);
    changed = next !== state;
    return next;
  });
  if (changed) for (const listener of [...editListeners]) listener();
}

function updatePage(pageId: string, change: (page: TechnicalFilePage) => TechnicalFilePage): void {
  edit((state) => {
    const pages = state.pages.map((page) => (page.id === pageId ? change(page) : page));
    return pages.some((page, i) => page !== state.pages[i]) ? { ...state, pages } : state;
  });
}

export function addPage(): void {
  edit((state) => ({ ...state, pages: [...state.pages, { id: newUuid(), blocks: [] }] }));
}

// The last page stays.
export function removePage(pageId: string): void {
  edit((state) =>
    state.pages.length <= 1 || !state.pages.some((page) => page.id === pageId)
      ? state
      : { ...state, pages: state.pages.filter((page) => page.id !== pageId) }
  );
}

export function addBlock(pageId: string, block: TechnicalFileBlock): void {
  updatePage(pageId, (page) => ({ ...page, blocks: [...page.blocks, block] }));
}

const holds = (page: TechnicalFilePage, blockId: string) => page.blocks.some((block) => block.id === blockId);

const sameValues = (block: TechnicalFileBlock, patch: Partial<TechnicalFileBlock>) =>
  Object.entries(patch).every(([key, value]) => JSON.stringify(block[key as keyof TechnicalFileBlock]) === JSON.stringify(value));

export function updateBlock(pageId: string, blockId: string, patch: Partial<TechnicalFileBlock>): void {
  updatePage(pageId, (page) => {
    const block = page.blocks.find((candidate) => candidate.id === blockId);
    if (!block || sameValues(block, patch)) return page;
    return { ...page, blocks: page.blocks.map((other) => (other === block ? ({ ...block, ...patch } as TechnicalFileBlock) : other)) };
  });
}

export function removeBlock(pageId: string, blockId: string): void {
  updatePage(pageId, (page) =>
    holds(page, blockId) ? { ...page, blocks: page.blocks.filter((block) => block.id !== blockId) } : page
  );
}
