// Defaults and placement of the 3D label setup, and the reading of older setups.
import type { LabelConfig, LabelPosition, LabelSlot } from '../show-document/records/labels';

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
