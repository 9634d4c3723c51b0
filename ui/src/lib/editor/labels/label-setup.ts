// Edits of a label setup, as the label setup editor makes them; each works on the copy it is given.
import { getObjectColumn, labelFieldColumns, type LabelFieldColumn } from './label-columns';
import type { LabelConfig, LabelPosition, LabelSlot } from '../show-document/records/labels';

export const NEW_FIELD_COLOR = '#ffffff';

export function columnLabel(id: string): string {
  return getObjectColumn(id)?.label ?? id;
}

// The fields a slot can still take, in registry order.
export function fieldsToAdd(slot: LabelSlot): LabelFieldColumn[] {
  const present = new Set(slot.columns.map((column) => column.id));
  return labelFieldColumns.filter((column) => !present.has(column.id));
}

export function slotAt(config: LabelConfig, position: LabelPosition): LabelSlot | undefined {
  return config.slots.find((slot) => slot.position === position);
}

export function addField(config: LabelConfig, position: LabelPosition, id: string): boolean {
  const slot = slotAt(config, position);
  if (!slot || slot.columns.some((column) => column.id === id)) return false;
  slot.columns.push({ id, color: NEW_FIELD_COLOR });
  return true;
}

export function removeField(config: LabelConfig, position: LabelPosition, index: number): void {
  slotAt(config, position)?.columns.splice(index, 1);
}

export function setFieldColor(config: LabelConfig, position: LabelPosition, index: number, color: string): void {
  const column = slotAt(config, position)?.columns[index];
  if (column) column.color = color;
}
