// The editor's drawers in rail order; the position gives the hot key.
export interface EditorDrawer {
  id: string;
  label: string;
}

export const editorDrawers: readonly EditorDrawer[] = [
  { id: 'hierarchy', label: 'Scene' },
  { id: 'layers', label: 'Layers' },
  { id: 'classes', label: 'Classes' },
  { id: 'positions', label: 'Positions' },
  { id: 'groups', label: 'Groups' },
  { id: 'patch', label: 'Patch' },
  { id: 'fixture-types', label: 'Fixtures' },
  { id: 'properties', label: 'Properties' },
  { id: 'library', label: 'Library' },
  { id: 'view', label: 'View' },
  { id: 'info', label: 'Info' },
  { id: 'technical-file', label: 'Technical File' }
];
