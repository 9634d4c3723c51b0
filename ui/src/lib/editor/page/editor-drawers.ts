// The editor's drawers in rail order; the position gives the hot key.
export interface EditorDrawer {
  id: string;
  label: string;
}

export const editorDrawers: readonly EditorDrawer[] = [
  { id: 'layers', label: 'Layers' },
  { id: 'classes', label: 'Classes' },
  { id: 'positions', label: 'Positions' },
  { id: 'groups', label: 'Groups' },
  { id: 'properties', label: 'Properties' },
  { id: 'info', label: 'Info' }
];
