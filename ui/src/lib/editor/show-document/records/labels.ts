// The 3D label setup: per place around an object, the fields shown and their colours.
export type LabelPosition = 'top' | 'bottom' | 'left' | 'right';

export interface LabelColumn {
  id: string;
  color: string;
}

export interface LabelSlot {
  position: LabelPosition;
  columns: LabelColumn[];
}

export interface LabelConfig {
  enabled: boolean;
  slots: LabelSlot[];
}
