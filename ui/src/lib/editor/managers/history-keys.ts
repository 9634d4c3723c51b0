import { isEditableTarget } from '../input/editable-target';
import type { CommandHistory } from './command-history';

// Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo (Cmd works like Ctrl). Answers whether the key was
// taken; `told` hears what was taken back or made again ("Undo: Set address 2.17"), and nothing
// when that side was empty.
export function handleHistoryKey(event: KeyboardEvent, history: CommandHistory, told: (text: string) => void): boolean {
  if (isEditableTarget(event.target) || !(event.ctrlKey || event.metaKey)) return false;
  const key = event.key.toLowerCase();
  if (key !== 'z' && key !== 'y') return false;
  event.preventDefault();
  const undo = key === 'z' && !event.shiftKey;
  const next = (undo ? history.undoStack : history.redoStack).at(-1);
  const stepped = undo ? history.undo() : history.redo();
  if (stepped && next) told(`${undo ? 'Undo' : 'Redo'}: ${next.label}`);
  return true;
}
