// Checks a technical file read from a show document before the editor takes it.
import type { BlockConfigs, TechnicalFileState } from '$lib/editor/show-document/records/technical-file';
import { isRecord } from './is-record';

const BLOCK_TYPES: readonly (keyof BlockConfigs)[] = ['viewport-image', 'scene-table', 'legend', 'text-field'];

const isRect = (rect: unknown) => isRecord(rect) && ['x', 'y', 'w', 'h'].every((key) => Number.isFinite(rect[key]));

function isBlock(block: unknown): boolean {
  if (!isRecord(block) || typeof block.id !== 'string' || !isRect(block.rect) || !isRecord(block.config)) return false;
  if (!BLOCK_TYPES.includes(block.type as keyof BlockConfigs)) return false;
  return block.type !== 'text-field' || Array.isArray(block.config.paragraphs);
}

const isPage = (page: unknown) => isRecord(page) && typeof page.id === 'string' && Array.isArray(page.blocks) && page.blocks.every(isBlock);

// The stored value when it has the shape the editor draws, else null.
export function storedTechnicalFile(value: unknown): TechnicalFileState | null {
  if (!isRecord(value) || !Array.isArray(value.pages) || value.pages.length === 0) return null;
  return value.pages.every(isPage) ? (value as unknown as TechnicalFileState) : null;
}
