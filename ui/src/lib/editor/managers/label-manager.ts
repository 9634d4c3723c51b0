import { Manager } from './manager';

export interface LabelColumn {
  id: string;
  color: string;
}

export interface LabelSlot {
  position: 'top' | 'bottom' | 'left' | 'right';
  columns: LabelColumn[];
}

export interface LabelConfig {
  enabled: boolean;
  slots: LabelSlot[];
}

export function defaultLabelConfig(): LabelConfig {
  const positions: LabelSlot['position'][] = ['top', 'bottom', 'left', 'right'];
  return { enabled: false, slots: positions.map((position) => ({ position, columns: [] })) };
}

const copySlot = (slot: LabelSlot): LabelSlot => ({ ...slot, columns: (slot.columns ?? []).map((c) => ({ ...c })) });

// The 3D labels and their setup.
export class LabelManager extends Manager {
  private config: LabelConfig = defaultLabelConfig();

  getConfig(): LabelConfig {
    return this.config;
  }

  setConfig(config: LabelConfig): void {
    this.config = { ...config, slots: (config.slots ?? []).map(copySlot) };
  }
}
