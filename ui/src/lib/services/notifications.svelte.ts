// The one toast store of the front end.
export type ToastVariant = 'success' | 'error' | 'info';

export interface ToastAction {
  label: string;
  fn: () => unknown;
}

export interface ToastOptions {
  action?: ToastAction;
  actions?: ToastAction[];
  // A question that stays until it is answered or closed: no timer, and newer toasts push
  // out the oldest other toast instead.
  persistent?: boolean;
}

export interface Toast extends ToastOptions {
  id: string;
  variant: ToastVariant;
  message: string;
}

export const MAX_TOASTS = 3;
export const TOAST_LIFETIME_MS = 4000;

class NotificationStore {
  #toasts = $state<Toast[]>([]);

  get toasts(): readonly Toast[] {
    return this.#toasts;
  }

  success(message: string, options?: ToastOptions): void {
    this.#push('success', message, options);
  }

  error(message: string, options?: ToastOptions): void {
    this.#push('error', message, options);
  }

  info(message: string, options?: ToastOptions): void {
    this.#push('info', message, options);
  }

  dismiss(id: string): void {
    this.#toasts = this.#toasts.filter((toast) => toast.id !== id);
  }

  #push(variant: ToastVariant, message: string, options: ToastOptions = {}): void {
    const toast: Toast = { id: crypto.randomUUID(), variant, message, ...options };
    const kept = this.#toasts.length >= MAX_TOASTS ? withoutOldest(this.#toasts) : this.#toasts;
    this.#toasts = [...kept, toast];
    if (!toast.persistent) setTimeout(() => this.dismiss(toast.id), TOAST_LIFETIME_MS);
  }
}

// The list without its oldest toast that is not a standing question (without its oldest
// toast when all are).
function withoutOldest(toasts: readonly Toast[]): Toast[] {
  const oldest = Math.max(0, toasts.findIndex((toast) => !toast.persistent));
  return toasts.filter((_, i) => i !== oldest);
}

export const notifications = new NotificationStore();

// The buttons a toast shows: its `actions` when there are any, else its single `action`.
export function toastButtons(toast: Toast): ToastAction[] {
  if (toast.actions && toast.actions.length > 0) return toast.actions;
  return toast.action ? [toast.action] : [];
}
