// Texts of the groups drawer and of grouping.
const objects = (count: number) => `${count} object${count > 1 ? 's' : ''}`;

// The toast after grouping moved objects out of their layers.
export function groupMoveMessage(moved: number, hostName: string | undefined): string {
  return hostName ? `${objects(moved)} moved to layer "${hostName}"` : `${objects(moved)} moved outside any layer — set an active layer first`;
}

export const createGroupLabel = (selectionCount: number) => `+ Group (${selectionCount})`;

export const createGroupTitle = (selectionCount: number) =>
  selectionCount === 0 ? 'Select objects in the scene first' : `Group ${selectionCount} selected object(s)`;

// The name the page gives a group made from the selection.
export const nextGroupName = (groupCount: number) => `Group ${groupCount + 1}`;
