import type { XyY } from '../scene-model/records';
import { xyYToHex } from '../scene-model/color-space';
import { clamp, toInteger } from '../columns/numbers';

// "u.a" typed into a patch cell: universe at least 1, address 1..512, 1 where unreadable.
export function parsePatchEditorText(text: string): { universe: number; address: number } {
  const [first = '', second] = text.split('.');
  const universe = Number.isFinite(Number.parseInt(first, 10)) ? Math.max(1, toInteger(first)) : 1;
  const address = second !== undefined && Number.isFinite(Number.parseInt(second, 10)) ? clamp(toInteger(second), 1, 512) : 1;
  return { universe, address };
}

// The number typed into a number cell; NaN for an empty or invalid field.
export function parseNumberField(text: string): number {
  return text.trim() === '' ? Number.NaN : Number(text);
}

const fieldText = (event: Event): string => (event.currentTarget as HTMLInputElement).value;

// The events that end a cell editor, once: Enter, leaving the field and a picked colour
// commit, Escape cancels. Committing a field that still holds its opening text writes nothing.
export function cellEditorEnding(opening: string, onCommit: (text: string) => void, onCancel: () => void) {
  let done = false;
  const end = (text: string, commit: boolean): void => {
    if (done) return;
    done = true;
    if (commit && text !== opening) onCommit(text);
    else onCancel();
  };
  return {
    onkeydown: (event: KeyboardEvent) => {
      if (event.key === 'Enter') end(fieldText(event), true);
      else if (event.key === 'Escape') end(fieldText(event), false);
    },
    onblur: (event: FocusEvent) => end(fieldText(event), true),
    onchange: (event: Event) => end(fieldText(event), true)
  };
}

// The colour a picker opens at: the xyY value's, white when there is none.
export function cellColourHex(value: XyY | null | undefined): string {
  return value ? xyYToHex(value) : '#ffffff';
}
