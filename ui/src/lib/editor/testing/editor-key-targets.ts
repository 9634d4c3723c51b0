import { vi } from 'vitest';
import type { EditorKeyTargets } from '../page/editor-keys';

// What the editor page's keys act on, every action a spy.
export function editorKeyTargets(drawerIds: string[], canvasHasFocus: boolean): EditorKeyTargets & Record<string, ReturnType<typeof vi.fn>> {
  return {
    drawerIds,
    hasSceneManager: true,
    save: vi.fn(),
    saveAs: vi.fn(),
    exit: vi.fn(),
    openShortcutHelp: vi.fn(),
    toggleDrawer: vi.fn(),
    cycleActiveLayer: vi.fn(),
    toggleLabels: vi.fn(),
    setTransformMode: vi.fn(),
    isTrussPickArmed: vi.fn(() => false),
    cancelTrussPicks: vi.fn(),
    canvasHasFocus: vi.fn(() => canvasHasFocus)
  } as never;
}
