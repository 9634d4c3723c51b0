// The editor page's own keys: saving, leaving, cancelling a truss pick, shortcut help, drawer hot keys, cycling the active layer and gizmo modes.
import { isEditableTarget } from '../input/editable-target';
import { drawerIndexFromKey } from '../input/drawer-keys';
import type { TransformMode } from '../managers/transform-manager';

export interface EditorKeyTargets {
  drawerIds: readonly string[];
  hasSceneManager: boolean;
  save(): void;
  saveAs(): void;
  exit(): void;
  openShortcutHelp(): void;
  toggleDrawer(id: string): void;
  cycleActiveLayer(step: -1 | 1): void;
  toggleLabels(): void;
  setTransformMode(mode: TransformMode): void;
  isTrussPickArmed(): boolean;
  cancelTrussPicks(): void;
  canvasHasFocus(): boolean;
}

const MODES: Record<string, TransformMode> = { t: 'translate', r: 'rotate', s: 'scale' };

// The next active layer's index, wrapping around; -1 stands for no active layer.
export function nextLayerIndex(activeIndex: number, step: -1 | 1, layerCount: number): number {
  return (activeIndex + step + layerCount) % layerCount;
}

export function handleEditorKeyDown(event: KeyboardEvent, targets: EditorKeyTargets): void {
  const key = event.key.toLowerCase();
  if ((event.ctrlKey || event.metaKey) && key === 's') {
    event.preventDefault();
    if (event.shiftKey) targets.saveAs();
    else targets.save();
    return;
  }
  // The key the Exit tooltip names.
  if ((event.ctrlKey || event.metaKey) && key === 'q') {
    event.preventDefault();
    targets.exit();
    return;
  }
  if (event.key === 'Escape' && targets.isTrussPickArmed()) {
    targets.cancelTrussPicks();
    return;
  }
  if (isEditableTarget(event.target)) return;
  if (event.key === '?') {
    event.preventDefault();
    targets.openShortcutHelp();
    return;
  }
  const drawer = drawerIndexFromKey(event, targets.drawerIds.length);
  if (drawer !== null) {
    event.preventDefault();
    targets.toggleDrawer(targets.drawerIds[drawer]);
    return;
  }
  if (key === 'l') {
    event.preventDefault();
    targets.toggleLabels();
    return;
  }
  if (!targets.hasSceneManager) return;
  if (key === '[' || key === ']') {
    event.preventDefault();
    targets.cycleActiveLayer(key === '[' ? -1 : 1);
  } else if (key === 'a' && targets.canvasHasFocus()) {
    event.preventDefault();
    targets.toggleDrawer('library');
  } else if (key in MODES) {
    event.preventDefault();
    targets.setTransformMode(MODES[key]);
  }
}
