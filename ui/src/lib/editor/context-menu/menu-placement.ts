// Where a menu and its sub-menus go so that they stay inside the window.
export interface Size {
  width: number;
  height: number;
}

const ROOM_FOR_SUBMENU = 350;
const LEFT_SUBMENU_SHIFT = 180;

export function clampMenuPosition(x: number, y: number, menu: Size, window: Size): { left: number; top: number } {
  return {
    left: Math.max(0, Math.min(x, window.width - menu.width)),
    top: Math.max(0, Math.min(y, window.height - menu.height))
  };
}

// The child list's offset from its row: to the right unless the row ends near the window's
// right edge; moved up to stay inside the window, never above its top.
export function submenuOffset(
  row: { left: number; right: number; top: number; width: number },
  listHeight: number,
  window: Size
): { left: number; top: number } {
  const left = window.width - row.right < ROOM_FOR_SUBMENU ? -LEFT_SUBMENU_SHIFT : row.width;
  const top = Math.max(-row.top, Math.min(0, window.height - listHeight - row.top));
  return { left, top };
}
