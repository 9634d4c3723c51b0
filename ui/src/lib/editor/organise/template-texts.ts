// Texts of the layer templates section.
export const proposedTemplateName = (templateCount: number) => `Layer Template ${templateCount + 1}`;

export const savedTemplateMessage = (name: string) => `Saved template '${name}'`;

export const importedLayersMessage = (count: number, name: string) => `Imported ${count} layer(s) from '${name}'`;

export const importSelectionTitle = (name: string | undefined) => (name === undefined ? 'Import' : `Import from '${name}'`);
