import type { Object3D } from 'three';
import { formatColumnValue, getObjectColumn } from './label-columns';
import type { LabelSlot } from '../show-document/records/labels';

// The object types that carry labels.
const labelledTypes: ReadonlySet<string> = new Set(['MVRFixture', 'MVRTruss']);

// The labelled objects among the roots and below them, each once.
export function labelledIn(roots: Iterable<Object3D>): Object3D[] {
  const found = new Set<Object3D>();
  for (const root of roots) {
    root.traverse((node) => {
      if (labelledTypes.has(node.type)) found.add(node);
    });
  }
  return [...found];
}

export interface LabelLine {
  text: string;
  color: string;
}

// One line per column of the slot that has a printable value for the object.
export function labelLines(object: Object3D, slot: LabelSlot): LabelLine[] {
  const lines: LabelLine[] = [];
  for (const { id, color } of slot.columns) {
    const column = getObjectColumn(id);
    if (!column) continue;
    const text = formatColumnValue(column, column.get(object));
    if (text) lines.push({ text, color });
  }
  return lines;
}
