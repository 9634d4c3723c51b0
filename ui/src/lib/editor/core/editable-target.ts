const EDITABLE_TAGS = new Set(['INPUT', 'TEXTAREA', 'SELECT']);

// Whether a key event's target is a field the user types into.
export function isEditableTarget(target: EventTarget | null | undefined): boolean {
  if (typeof HTMLElement === 'undefined' || !(target instanceof HTMLElement)) return false;
  return EDITABLE_TAGS.has(target.tagName) || target.isContentEditable || target.contentEditable === 'true';
}
