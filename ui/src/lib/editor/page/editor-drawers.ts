// The editor's drawers in rail order; the position gives the hot key.
export interface EditorDrawer {
  id: string;
  label: string;
}

export const editorDrawers: readonly EditorDrawer[] = [
  { id: 'hierarchy', label: 'Scene' },
  { id: 'patch', label: 'Patch' },
  { id: 'fixture-types', label: 'Fixtures' },
  { id: 'properties', label: 'Properties' },
  { id: 'view', label: 'View' },
  { id: 'info', label: 'Info' },
  { id: 'technical-file', label: 'Technical File' }
];
