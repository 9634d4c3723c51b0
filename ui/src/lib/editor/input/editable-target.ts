const EDITABLE_TAGS = new Set(['INPUT', 'TEXTAREA', 'SELECT']);

// Keys aimed at these belong to the field, not to the editor's shortcuts.
export function isEditableTarget(target: EventTarget | null | undefined): boolean {
  if (typeof HTMLElement === 'undefined' || !(target instanceof HTMLElement)) return false;
  if (EDITABLE_TAGS.has(target.tagName)) return true;
  return target.isContentEditable || target.contentEditable === 'true';
}
