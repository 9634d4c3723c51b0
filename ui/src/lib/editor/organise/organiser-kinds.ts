// What tells the Layers, Classes and Positions drawers apart; everything else they share.
export interface OrganiserKind {
  // "layer": the word of the buttons' names ("Rename layer"); `label` starts the add button
  // and the default name ("+ Layer", "Layer 3"); `plural` is the title and the empty note.
  noun: string;
  label: string;
  plural: string;
  placeholder: string;
  // The note between "No … yet." and "Click + … to create one.", one entry per line.
  about: string[];
  // A colour swatch beside the name, or a colour field among the controls after it.
  colour?: 'swatch' | 'field';
  // The visibility and lock buttons stand before the name rather than after it.
  controlsFirst?: boolean;
  // The last item cannot be deleted.
  keepsLast?: boolean;
  listTestId?: string;
}

export const LAYER_LIST: OrganiserKind = {
  noun: 'layer',
  label: 'Layer',
  plural: 'Layers',
  placeholder: 'Layer name',
  about: [],
  colour: 'field',
  keepsLast: true,
  listTestId: 'layers-list'
};

export const CLASS_LIST: OrganiserKind = {
  noun: 'class',
  label: 'Class',
  plural: 'Classes',
  placeholder: 'Class name',
  about: ['Classes group fixtures across layers for', 'visibility filtering and programming.'],
  colour: 'swatch',
  controlsFirst: true
};

export const POSITION_LIST: OrganiserKind = {
  noun: 'position',
  label: 'Position',
  plural: 'Positions',
  placeholder: 'Position name (e.g. FOH Bar)',
  about: ['Positions are named hanging points (FOH, LX1, Side Booms…)', 'that group trusses physically in the rig.']
};

// One row of a list; visibility and lock only where the kind has them.
export interface OrganiserEntry {
  uuid: string;
  name: string;
  color?: string;
  visible?: boolean;
  locked?: boolean;
}
