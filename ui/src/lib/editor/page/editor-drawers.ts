// The editor's drawers in rail order; the position gives the hot key.
export interface EditorDrawer {
  id: string;
  label: string;
}

export const editorDrawers: readonly EditorDrawer[] = [
  { id: 'properties', label: 'Properties' },
  { id: 'info', label: 'Info' },
  { id: 'patch', label: 'Patch' }
];
