// A request that ends the page comes to it first: the window manager's request to close the
// window, or a load of another page in its place (a reload too). A guard that answers true
// holds it (to ask about unsaved work) and lets it through later with `letThrough`; without a
// guard, or when it answers false, it goes ahead at once.
import { pluginCall } from './core';

export type LeaveGuard = () => boolean;

let current: LeaveGuard | null = null;
let leaving = false;

// Installs the page's one guard; the returned function removes it.
export function guard(next: LeaveGuard): () => void {
  current = next;
  return () => {
    if (current === next) current = null;
  };
}

// Asked by the native side when such a request arrives; a page that is leaving on purpose holds none.
(globalThis as { __kalverinLeaveRequested?: () => boolean }).__kalverinLeaveRequested = () => !leaving && current?.() === true;

// Goes ahead with the request the guard held: the window closes, or the other page loads.
export const letThrough = () => pluginCall<null>('window.leave_as_requested');

// Loads `url` in place of the page, which has asked what it had to ask before: its guard is not asked.
export function leaveFor(url: string): void {
  leaving = true;
  window.location.assign(url);
}
