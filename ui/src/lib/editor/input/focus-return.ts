// Remembers the element that has the keyboard focus; the returned function gives it back.
export function rememberFocus(): () => void {
  const element = typeof document === 'undefined' ? null : document.activeElement;
  return () => {
    if (element instanceof HTMLElement && element.isConnected) element.focus();
  };
}
