// The window manager's request to close the window comes to the page first. A guard that
// answers true holds it (to ask about unsaved work) and lets it through later with
// `letThrough`; without a guard, or when it answers false, the window closes at once.
import { pluginCall } from './core';

export type CloseGuard = () => boolean;

let current: CloseGuard | null = null;

// Installs the page's one guard; the returned function removes it.
export function guard(next: CloseGuard): () => void {
  current = next;
  return () => {
    if (current === next) current = null;
  };
}

// Asked by the native side when the close request arrives.
(globalThis as { __kalverinCloseRequested?: () => boolean }).__kalverinCloseRequested = () => current?.() === true;

// Closes the window whose close request the guard held.
export const letThrough = () => pluginCall<null>('window.close_as_requested');
