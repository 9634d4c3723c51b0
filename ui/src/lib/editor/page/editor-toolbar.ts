// The editor page's toolbar handlers: save and exit flows, drawers, gizmo modes and the
// arranging tools of the scene manager.
import { showNotices } from '$lib/components/frame/show-notices';
import type { Notice } from '$lib/services/notice';
import { notifications } from '$lib/services/notifications.svelte';
import type { SceneManager } from '../core';
import type { MirrorDirection, MirrorPivot } from '../managers/clone-manager';
import type { TransformMode } from '../managers/transform-manager';
import type { ToolbarHandlers } from '../toolbar/toolbar-groups';

export interface EditorToolbarDeps {
  sceneManager: () => SceneManager | null;
  mirrorPivot: MirrorPivot;
  save: () => void;
  saveAs: () => void;
  exit: () => void;
  exportMvr: () => Promise<Notice[]>;
  toggleDrawer: (id: string) => void;
  setTransformMode: (mode: TransformMode) => void;
  openArrayModal: (tab: 'linear' | 'arc') => void;
  setMirrorPivot: (pivot: MirrorPivot) => void;
  openShortcutHelp: () => void;
}

export const TECHNICAL_FILE_DRAWER = 'technical-file';

// Mirrors the selection; with nothing to mirror the user is told so.
export function mirrorSelection(sceneManager: SceneManager | null, pivot: MirrorPivot, direction: MirrorDirection): void {
  const copies = sceneManager?.cloneManager.mirror(pivot, direction) ?? 0;
  if (copies === 0) notifications.info('Select objects to mirror first');
}

export function editorToolbarHandlers(deps: EditorToolbarDeps): ToolbarHandlers {
  return {
    onSave: deps.save,
    onSaveAs: deps.saveAs,
    onExportMVR: () => void deps.exportMvr().then(showNotices),
    onExit: deps.exit,
    onOpenTechnicalFile: () => deps.toggleDrawer(TECHNICAL_FILE_DRAWER),
    onSetTransformMode: deps.setTransformMode,
    onAlign: (axis, reference) => deps.sceneManager()?.align(axis, reference),
    onLinearArray: () => deps.openArrayModal('linear'),
    onArcArray: () => deps.openArrayModal('arc'),
    mirrorPivotMode: deps.mirrorPivot,
    onToggleMirrorPivot: () => deps.setMirrorPivot(deps.mirrorPivot === 'extremity' ? 'center' : 'extremity'),
    onMirror: (direction) => mirrorSelection(deps.sceneManager(), deps.mirrorPivot, direction),
    onOpenShortcutHelp: deps.openShortcutHelp
  };
}
