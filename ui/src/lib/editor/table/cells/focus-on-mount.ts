// Gives the element the keyboard focus once it is in the page.
export function focusOnMount(element: HTMLElement): void {
  queueMicrotask(() => element.focus());
}
