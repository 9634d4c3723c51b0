// Gives the element the keyboard focus once it is in the page, and again whenever the
// action's value changes (a new run of the bulk bar).
export function focusOnMount(element: HTMLElement, _value?: unknown): { update: () => void } {
  const focus = () => queueMicrotask(() => element.focus());
  focus();
  return { update: focus };
}
