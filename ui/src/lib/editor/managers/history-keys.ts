import { isEditableTarget } from '../input/editable-target';
import type { CommandHistory } from './command-history';

// Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo (Cmd works like Ctrl). Answers whether the key was taken.
export function handleHistoryKey(event: KeyboardEvent, history: CommandHistory): boolean {
  if (isEditableTarget(event.target) || !(event.ctrlKey || event.metaKey)) return false;
  const key = event.key.toLowerCase();
  if (key !== 'z' && key !== 'y') return false;
  event.preventDefault();
  if (key === 'z' && !event.shiftKey) history.undo();
  else history.redo();
  return true;
}
