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

export const LABEL_POSITIONS: readonly LabelPosition[] = ['top', 'bottom', 'left', 'right'];

// Each place's offset in the camera plane, in metres.
export const labelSlotOffsets: Record<LabelPosition, { dx: number; dy: number }> = {
  top: { dx: 0, dy: 0.6 },
  bottom: { dx: 0, dy: -0.6 },
  left: { dx: -0.6, dy: 0 },
  right: { dx: 0.6, dy: 0 }
};

export function defaultLabelConfig(): LabelConfig {
  return { enabled: false, slots: LABEL_POSITIONS.map((position) => ({ position, columns: [] })) };
}

// Older show files keep one colour per slot and a list of column ids.
interface OlderLabelSlot {
  position: LabelPosition;
  color?: string;
  columnIds?: unknown;
}

export function normalizeLabelSlot(slot: LabelSlot | OlderLabelSlot): LabelSlot {
  if (Array.isArray((slot as LabelSlot).columns)) return slot as LabelSlot;
  const older = slot as OlderLabelSlot;
  const color = older.color ?? '#ffffff';
  const ids = Array.isArray(older.columnIds) ? (older.columnIds as string[]) : [];
  return { position: older.position, columns: ids.map((id) => ({ id, color })) };
}
