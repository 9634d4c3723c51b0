// What work nobody awaits (model loads, fixture-type checks) has to tell the user. The app's
// frame listens and shows each as a toast.
import type { Notice } from './notice';

type Listener = (notice: Notice) => void;

const listeners = new Set<Listener>();

export function tellUser(notice: Notice): void {
  for (const listener of listeners) listener(notice);
}

// Returns the unsubscribe.
export function onBackgroundNotice(listener: Listener): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}
