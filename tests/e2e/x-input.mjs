// Real X input on the program's window: the window manager's close request, and the pointer
// at page points (the web view fills the window; one CSS pixel is one screen pixel).
import { join } from 'node:path';

import { buildDir, eventually, programOf, windowsOf, xcommand } from './harness.mjs';
import { elementsAt, sendReceived } from './received-input.mjs';

export const LEFT = 1;
export const RIGHT = 3;

// The X window of the program the driver started.
export async function programWindow(app) {
  const [window] = await eventually(() => windowsOf(programOf(app), '^Kalverin$').then((found) => found.length && found), 'the window');
  return window;
}

// The WM_DELETE_WINDOW message a window manager sends when the user closes a window.
export const requestClose = (window) => xcommand(join(buildDir, 'tests', 'x-close-window'), [window]);


const point = ({ x, y }) => [String(Math.round(x)), String(Math.round(y))];

export const moveTo = (window, at) => xcommand('xdotool', ['mousemove', '--window', window, ...point(at)]);
export const press = (button) => xcommand('xdotool', ['mousedown', String(button)]);
export const release = (button) => xcommand('xdotool', ['mouseup', String(button)]);

// Moves to the page point and clicks there with the button.
export async function clickAt(window, at, button = LEFT) {
  await moveTo(window, at);
  await xcommand('xdotool', ['click', String(button)]);
}

// The same click, checked to reach the element there, and sent once more when it did not (see
// received-input.mjs): the X server's events arrive in order, so the page has all of the click
// once it sees the pointer move one pixel on that follows it.
export function clickOnPage(app, window, at, button = LEFT) {
  const [x, y] = point(at).map(Number);
  const after = { x: x + 1, y };
  return sendReceived(app, `the X click at ${x},${y}`, () => clickAt(window, at, button), {
    aim: elementsAt,
    args: [[{ x, y }]],
    sentinel: { at: after, move: () => moveTo(window, after) }
  });
}
