import { drawerShortcutLabel } from '../input/drawer-keys';

export type ShortcutScope = 'Drawer' | 'Global' | 'Canvas';

export interface ShortcutRow {
  key: string;
  description: string;
  scope: ShortcutScope;
}

const FIXED_ROWS: ShortcutRow[] = [
  { key: 'L', description: 'Toggle fixture labels', scope: 'Global' },
  { key: '[', description: 'Cycle active layer — previous', scope: 'Global' },
  { key: ']', description: 'Cycle active layer — next', scope: 'Global' },
  { key: '?', description: 'Open keyboard shortcut help (also via Help menu)', scope: 'Global' },
  { key: 'T', description: 'Switch to Translate mode', scope: 'Canvas' },
  { key: 'R', description: 'Switch to Rotate mode', scope: 'Canvas' },
  { key: 'S', description: 'Switch to Scale mode', scope: 'Canvas' },
  { key: 'A', description: 'Open Add Object menu', scope: 'Canvas' },
  { key: 'Del / Backspace', description: 'Delete selected scene objects', scope: 'Canvas' },
  { key: 'Escape', description: 'Deselect all / close menu', scope: 'Canvas' },
  { key: 'Ctrl + S', description: 'Save show', scope: 'Global' },
  { key: 'Ctrl + Shift + S', description: 'Save as new show', scope: 'Global' }
];

// The help's rows: one per drawer by its hot key, then the page's and the scene's keys.
export function shortcutRows(drawers: readonly { label: string }[]): ShortcutRow[] {
  const drawerRows = drawers.map((drawer, index): ShortcutRow => ({
    key: drawerShortcutLabel(index) ?? '',
    description: `Open / toggle ${drawer.label} drawer`,
    scope: 'Drawer'
  }));
  return [...drawerRows, ...FIXED_ROWS];
}
