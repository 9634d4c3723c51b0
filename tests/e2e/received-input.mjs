// Input sent to the page and checked to have reached it. Before an input is sent the page
// starts noting the input events that reach it and the elements the input is meant for;
// once the input is through, the page tells what it received. An input of which no event
// reached those elements, on the same page, was provably not received: it is sent once more
// and the test's log says so. The notes stay in the page, so a wait that times out after the
// input can say what arrived (see `receivedInputs`).

// Page function: from now on notes the input events reaching the page in window.kalverinInput.
// `aim` (a page function of `args`) gives the elements the input is meant for, or null for any
// element of the page; `sentinel`, a point whose pointer move marks the input's end. Answers the
// page's token, which a new page does not have.
function startNoting(aim, args, sentinel) {
  const note = (window.kalverinInput ??= { token: `${Date.now()}-${Math.random()}`, listening: false });
  note.targets = aim ? aim(...args) : null;
  note.sentinel = sentinel;
  note.sentinelSeen = false;
  note.seen = [];
  if (!note.listening) {
    note.listening = true;
    const describe = (element) =>
      element instanceof Element ? `${element.tagName.toLowerCase()}${element.id ? `#${element.id}` : ''}${element.ariaLabel ? `[${element.ariaLabel}]` : ''} "${(element.innerText ?? '').replace(/\s+/g, ' ').trim().slice(0, 40)}"` : String(element);
    const hear = (event) => {
      const state = window.kalverinInput;
      if (event.type === 'mousemove') {
        if (state.sentinel && event.clientX === state.sentinel.x && event.clientY === state.sentinel.y) state.sentinelSeen = true;
        return;
      }
      const hit = !state.targets || state.targets.some((target) => target === event.target || target?.contains?.(event.target));
      const keys = `${event.shiftKey ? 'Shift+' : ''}${event.ctrlKey ? 'Ctrl+' : ''}`;
      const what = event.key !== undefined ? `${event.type} ${keys}${event.key}` : `${keys}${event.type} at ${event.clientX},${event.clientY}`;
      if (state.seen.length < 50) state.seen.push(`${what} on ${hit ? 'the target ' : ''}${describe(event.target)}`);
      state.reached ||= hit;
    };
    for (const type of ['pointerdown', 'pointerup', 'mousedown', 'mouseup', 'click', 'dblclick', 'contextmenu', 'keydown', 'keyup', 'mousemove']) {
      window.addEventListener(type, hear, true);
    }
  }
  note.reached = false;
  return note.token;
}

// Page function: what the page noted, once the events sent before it were handled and a
// frame was drawn (a hidden page draws none); null on a page that noted nothing.
const notedAfterAFrame = () =>
  new Promise((resolve) => {
    const answer = () => {
      const note = window.kalverinInput;
      resolve(note ? { token: note.token, reached: note.reached, seen: note.seen, sentinelSeen: note.sentinelSeen } : null);
    };
    if (document.hidden) answer();
    else requestAnimationFrame(() => setTimeout(answer));
  });

// Page function for `aim`: the elements at these viewport points, which a press there reaches.
export const elementsAt = (points) => points.map(({ x, y }) => document.elementFromPoint(x, y));

// Starts noting the input that reaches the page without sending any: for input from outside
// the driver (the X server's keys), which the case then waits for with `inputArrived`.
export const noteInputs = (app) => app.execute(startNoting, null, [], null);

// Waits until the page has received an input event whose note begins with `what` ("keyup Escape").
export const inputArrived = (app, what) =>
  app.waitFor((start) => window.kalverinInput?.seen.some((note) => note.startsWith(start)), { args: [what] });

// The input events the page noted since the last checked input, as a text for a failure's message.
export async function receivedInputs(app) {
  const seen = await app.execute(() => window.kalverinInput?.seen ?? null).catch(() => null);
  return seen === null ? 'none checked on this page' : seen.length ? seen.join('; ') : 'none';
}

// Sends the input through `send` (an async function) and checks that the page received it,
// sending it once more when it provably did not (see above). `what` names it in the log;
// `aim` and `args` mark its elements; with `sentinel` (an async function moving the pointer
// to the point `sentinel.at`), the input is through once the page has seen that move; without
// it, once `send` has returned, as the driver's actions return when the page has handled them.
export async function sendReceived(app, what, send, { aim = null, args = [], sentinel = null } = {}) {
  for (let attempt = 1; ; attempt++) {
    // A page that cannot run the note yet (it is being replaced) gets the input unchecked.
    const token = await app.execute(startNoting, aim, args, sentinel?.at ?? null).catch(() => null);
    await send();
    if (token === null) return;
    if (sentinel) {
      await sentinel.move();
      await app.waitFor(() => !window.kalverinInput || window.kalverinInput.sentinelSeen).catch(() => null);
    }
    const noted = await app.executeAsync(notedAfterAFrame).catch(() => null);
    // Another page, or one that received the input: nothing more is known or needed.
    if (!noted || noted.token !== token || noted.reached) return;
    if (sentinel && !noted.sentinelSeen) return;
    const seen = noted.seen.length ? noted.seen.join('; ') : 'no input event';
    if (attempt === 2) throw new Error(`the page did not receive ${what} a second time either (it received: ${seen})`);
    console.log(`the page did not receive ${what} (it received: ${seen}); sending it once more`);
  }
}
