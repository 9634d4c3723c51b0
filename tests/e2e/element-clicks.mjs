// Clicks of the page's elements with the driver's pointer, once they stand still where they are seen.
import { keys } from './editor-steps.mjs';
import { at, sendPointer } from './fixture-show.mjs';
import { eventually } from './harness.mjs';
import { sendReceived } from './received-input.mjs';

// Page function: after two drawn frames, the element's middle and where it and its drawer and
// table stand, or null while it is out of the window, under something else, or it or what holds
// it is animated (drawers slide in; a table settles its column widths).
const lookAt = (wanted) =>
  new Promise((resolve) =>
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        const element = document.querySelector(wanted);
        const moving = (node) => node && (node.getAnimations().some((animation) => animation.playState === 'running') || moving(node.parentElement));
        const rect = element && !moving(element) && element.getBoundingClientRect();
        const centre = rect && { x: Math.round(rect.left + rect.width / 2), y: Math.round(rect.top + rect.height / 2) };
        const seen = rect && rect.left >= 0 && rect.right <= innerWidth && rect.bottom <= innerHeight && element.contains(document.elementFromPoint(centre.x, centre.y));
        const box = (node) => (node ? [node.getBoundingClientRect().left, node.getBoundingClientRect().width].map(Math.round).join('+') : '');
        resolve(seen ? { centre, place: `${rect.left},${rect.top},${rect.width} ${box(element.closest('[role="tabpanel"]'))} ${box(element.closest('table'))}` } : null);
      })
    )
  );

// The middle of the element the selector finds, in viewport pixels, once it has stood in one
// place for three looks in a row (see lookAt).
async function centreOf(app, selector) {
  const places = [];
  return eventually(async () => {
    const look = await app.executeAsync(lookAt, selector);
    places.push(look?.place ?? null);
    return places.length >= 3 && places.slice(-3).every((place) => place && place === look.place) && look.centre;
  }, `${selector} to stand still`);
}

// Pointer clicks at the element's middle, with a key held down through them when one is given:
// the key goes down before the element is measured (holding it may change the page) and up
// after the clicks. The clicks are checked to reach the element, and measured and sent once
// more when they did not (see received-input.mjs).
export async function click(app, selector, { held = null, count = 1 } = {}) {
  const presses = Array.from({ length: count }, () => [{ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]).flat();
  if (held) await keys(app, { type: 'keyDown', value: held });
  const send = async () => {
    const { x, y } = await centreOf(app, selector);
    await sendPointer(app, at(x, y), ...presses);
  };
  await sendReceived(app, `the click on ${selector}`, send, { aim: (wanted) => [document.querySelector(wanted)], args: [selector] });
  if (held) await keys(app, { type: 'keyUp', value: held });
}
