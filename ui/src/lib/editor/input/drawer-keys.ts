// Drawer hot keys by rail position: 1 to 9, then 0, then the same digits with Shift.
const DIGITS = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '0'];

// The shortcut of the drawer at a zero-based rail position, or null past the twentieth.
export function drawerShortcutLabel(index: number): string | null {
  if (index < 0 || index >= 2 * DIGITS.length) return null;
  const digit = DIGITS[index % DIGITS.length];
  return index < DIGITS.length ? digit : `Shift+${digit}`;
}

// The zero-based drawer a key press toggles, or null. The digit is read from the key's
// place, since Shift changes the character it types.
export function drawerIndexFromKey(event: KeyboardEvent, drawerCount: number): number | null {
  if (event.ctrlKey || event.metaKey || event.altKey) return null;
  const digit = /^Digit(\d)$/.exec(event.code)?.[1] ?? (/^\d$/.test(event.key) ? event.key : null);
  if (digit === null) return null;
  const index = DIGITS.indexOf(digit) + (event.shiftKey ? DIGITS.length : 0);
  return index < drawerCount ? index : null;
}
