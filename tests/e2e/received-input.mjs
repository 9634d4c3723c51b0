// Input sent to the page and checked to have reached it. Before an input is sent the page
// starts noting the input events that reach it and the elements the input is meant for;
// once the input is through, the page tells what it received. An input of which no event
// reached those elements, on the same page, was provably not received: it is sent once more
// and the test's log says so. The notes stay in the page, so a wait that times out after the
// input can say what arrived (see `receivedInputs`); they keep the toasts shown since, which
// may come and go while a loaded machine's page answers no look (see `toastSinceInput`).

// Page function, run before each script the harness runs in the page (see App.execute): keeps
// window.kalverinInput hearing the input events that reach the page and watching its toasts.
export function keepNoting() {
  const note = (window.kalverinInput ??= { token: `${Date.now()}-${Math.random()}`, seen: [], toasts: [], reached: false });
  if (!note.listening) {
    note.listening = true;
    const describe = (note.describe = (element) =>
      element instanceof Element ? `${element.tagName.toLowerCase()}${element.id ? `#${element.id}` : ''}${element.ariaLabel ? `[${element.ariaLabel}]` : ''} "${(element.innerText ?? '').replace(/\s+/g, ' ').trim().slice(0, 40)}"` : String(element));
    const hear = (event) => {
      const state = window.kalverinInput;
      if (event.type === 'mousemove') {
        if (state.sentinel && event.clientX === state.sentinel.x && event.clientY === state.sentinel.y) state.sentinelSeen = true;
        return;
      }
      // The element, one inside it, or one around it at a point of its box (the page's hit test
      // may give a cell where the point's look gave the cell's text); one the page has replaced
      // since it was marked proves nothing missed.
      const within = (box) => event.clientX >= box.left - 1 && event.clientX <= box.right + 1 && event.clientY >= box.top - 1 && event.clientY <= box.bottom + 1;
      const around = (target) => event.target instanceof Element && event.target.contains(target) && within(target.getBoundingClientRect());
      const reaches = (target) => !target?.isConnected || target.contains(event.target) || around(target);
      const hit = !state.targets || state.targets.some(reaches);
      const keys = `${event.shiftKey ? 'Shift+' : ''}${event.ctrlKey ? 'Ctrl+' : ''}`;
      const what = event.key !== undefined ? `${event.type} ${keys}${event.key}` : `${keys}${event.type} at ${event.clientX},${event.clientY}`;
      if (state.seen.length < 50) state.seen.push(`${what} on ${hit ? 'the target ' : ''}${describe(event.target)}`);
      state.reached ||= hit;
    };
    for (const type of ['pointerdown', 'pointerup', 'mousedown', 'mouseup', 'click', 'dblclick', 'contextmenu', 'keydown', 'keyup', 'mousemove']) {
      window.addEventListener(type, hear, true);
    }
  }
  // Each toast's text as it appears, without asking for layout.
  const region = document.querySelector('[aria-label="Notifications"]');
  if (region && note.region !== region) {
    note.observer?.disconnect();
    note.region = region;
    note.observer = new MutationObserver(() => {
      for (const toast of region.children) {
        const text = toast.textContent.replace(/\s+/g, ' ').trim();
        if (text && !note.toasts.includes(text)) note.toasts.push(text);
      }
    });
    note.observer.observe(region, { childList: true, subtree: true, characterData: true });
  }
}

// Page function: starts the notes of one input. `aim` (a page function of `args`) gives the
// elements it is meant for, or null for any element of the page; `sentinel`, a point whose
// pointer move marks its end. Answers the page's token, which a new page does not have.
function startNoting(aim, args, sentinel) {
  const note = window.kalverinInput;
  note.before = note.meant ? { meant: note.meant, seen: note.seen } : null;
  Object.assign(note, { targets: aim ? aim(...args) : null, sentinel, sentinelSeen: false, seen: [], toasts: [], reached: false });
  note.meant = note.targets ? note.targets.map(note.describe).join(', ') : 'the page';
  return note.token;
}

// Page function: what the page noted, once the events sent before it were handled and a
// frame was drawn (a hidden page draws none); null on a page that noted nothing.
const notedAfterAFrame = () =>
  new Promise((resolve) => {
    const answer = () => {
      const note = window.kalverinInput;
      resolve(note ? { token: note.token, reached: note.reached, seen: note.seen, meant: note.meant, sentinelSeen: note.sentinelSeen } : null);
    };
    if (document.hidden) answer();
    else requestAnimationFrame(() => setTimeout(answer));
  });

// Page function for `aim`: the controls at these viewport points (the button, cell or view, not
// the text in it, which hovering may replace), which a press there reaches.
export const elementsAt = (points) =>
  points.map(({ x, y }) => {
    const element = document.elementFromPoint(x, y);
    return element?.closest('button, a, input, select, textarea, label, td, th, li, canvas, [role]') ?? element;
  });

// Starts noting the input that reaches the page without sending any: for input from outside
// the driver (the X server's keys), which the case then waits for with `inputArrived`.
export const noteInputs = (app) => app.execute(startNoting, null, [], null);

// Waits until the page has received an input event whose note begins with `what` ("keyup Escape").
export const inputArrived = (app, what) =>
  app.waitFor((start) => window.kalverinInput.seen.some((note) => note.startsWith(start)), { args: [what] });

// Waits until a toast holding `text` has been shown since the last checked input on this page
// (on a page without one, since the harness first looked at it).
export const toastSinceInput = (app, text) =>
  app.waitFor((wanted) => window.kalverinInput.toasts.some((toast) => toast.includes(wanted)), { args: [text] });

// The input events the page noted since the last checked input, and for the one before it, as
// a text for a failure's message.
export async function receivedInputs(app) {
  const notes = await app.execute(() => ({ seen: window.kalverinInput.seen, before: window.kalverinInput.before })).catch(() => null);
  if (!notes) return 'not known';
  const list = (seen) => (seen.length ? seen.join('; ') : 'none');
  return `${list(notes.seen)}${notes.before ? ` (and for the input before, meant for ${notes.before.meant}: ${list(notes.before.seen)})` : ''}`;
}

// Sends the input through `send` (an async function) and checks that the page received it,
// sending it once more when it provably did not (see above). `what` names it in the log;
// `aim` and `args` mark its elements. With `sentinel` ({at, move}: `move` moves the pointer to
// the point `at`, after the input), the input is through once the page has seen that move;
// without it, once `send` has returned, as the driver's actions return when the page has
// handled them.
export async function sendReceived(app, what, send, { aim = null, args = [], sentinel = null } = {}) {
  for (let attempt = 1; ; attempt++) {
    // A page that cannot run the note yet (it is being replaced) gets the input unchecked.
    const token = await app.execute(startNoting, aim, args, sentinel?.at ?? null).catch(() => null);
    await send();
    if (token === null) return;
    if (sentinel) {
      await sentinel.move();
      await app.waitFor(() => window.kalverinInput.sentinelSeen).catch(() => null);
    }
    const noted = await app.executeAsync(notedAfterAFrame).catch(() => null);
    // Another page, or one that received the input: nothing more is known or needed.
    if (!noted || noted.token !== token || noted.reached) return;
    if (sentinel && !noted.sentinelSeen) return;
    const seen = `${noted.seen.length ? noted.seen.join('; ') : 'no input event'}, meant for ${noted.meant}`;
    if (attempt === 2) throw new Error(`the page did not receive ${what} a second time either (it received: ${seen})`);
    console.log(`the page did not receive ${what} (it received: ${seen}); sending it once more`);
  }
}
