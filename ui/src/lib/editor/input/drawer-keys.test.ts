import { describe, expect, it } from 'vitest';
import { drawerIndexFromKey, drawerShortcutLabel } from './drawer-keys';

const key = (code: string, key: string, modifiers: Partial<KeyboardEvent> = {}) =>
  ({ code, key, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...modifiers }) as KeyboardEvent;

describe('drawer keys', () => {
  it.each([
    [0, '1'],
    [8, '9'],
    [9, '0'],
    [10, 'Shift+1'],
    [11, 'Shift+2'],
    [19, 'Shift+0'],
    [20, null]
  ])('position %i has the shortcut %s', (index, label) => {
    expect(drawerShortcutLabel(index)).toBe(label);
  });

  it.each([
    ['1', key('Digit1', '1'), 0],
    ['0', key('Digit0', '0'), 9],
    ['Shift+1', key('Digit1', '!', { shiftKey: true }), 10],
    ['Shift+2', key('Digit2', '"', { shiftKey: true }), 11],
    ['Shift+3 with twelve drawers', key('Digit3', '§', { shiftKey: true }), null],
    ['a keypad digit', key('Numpad4', '4'), 3],
    ['Ctrl+1', key('Digit1', '1', { ctrlKey: true }), null],
    ['Alt+1', key('Digit1', '1', { altKey: true }), null],
    ['a letter', key('KeyA', 'a'), null]
  ])('%s toggles %s', (_, event, index) => {
    expect(drawerIndexFromKey(event, 12)).toBe(index);
  });
});
