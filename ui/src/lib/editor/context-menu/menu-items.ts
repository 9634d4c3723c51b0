// One entry of a context menu; a sub-menu's label is its key, unique within its list.
export type ContextMenuItem =
  | { kind: 'separator' }
  | { kind: 'action'; label: string; disabled?: boolean; onClick: () => void }
  | { kind: 'submenu'; label: string; children: ContextMenuItem[] };

export const separator: ContextMenuItem = { kind: 'separator' };

export function action(label: string, onClick: () => void, disabled = false): ContextMenuItem {
  return disabled ? { kind: 'action', label, disabled, onClick } : { kind: 'action', label, onClick };
}

export function submenu(label: string, children: ContextMenuItem[]): ContextMenuItem {
  return { kind: 'submenu', label, children };
}
