import { writable } from 'svelte/store';
import { newUuid } from '$lib/editor/scene-model';

export interface TechnicalFilePage {
  id: string;
  blocks: unknown[];
  [key: string]: unknown;
}

export interface TechnicalFileState {
  pages: TechnicalFilePage[];
}

export const initialTechnicalFile = (): TechnicalFileState => ({ pages: [{ id: newUuid(), blocks: [] }] });

// The printable plot's pages, saved inside the show document.
export const technicalFileStore = writable<TechnicalFileState>(initialTechnicalFile());
