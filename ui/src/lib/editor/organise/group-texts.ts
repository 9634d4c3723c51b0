// Texts of the groups drawer.
export const createGroupLabel = (selectionCount: number) => `+ Group (${selectionCount})`;

export const createGroupTitle = (selectionCount: number) =>
  selectionCount === 0 ? 'Select objects in the scene first' : `Group ${selectionCount} selected object(s)`;

// The name the page gives a group made from the selection.
export const nextGroupName = (groupCount: number) => `Group ${groupCount + 1}`;
