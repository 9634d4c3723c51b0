// The look of the cards' fields.
export const FIELD = 'w-full rounded-control border border-surface-border bg-surface-base px-2 py-1 text-sm text-text-primary disabled:opacity-60';
export const BAD_FIELD = 'w-full rounded-control border border-red-500 bg-surface-base px-2 py-1 text-sm text-red-300';
export const LABEL = 'text-xs text-text-secondary';
export const NOTE = 'text-[11px] text-text-muted';
export const ERROR_NOTE = 'text-[11px] text-red-400';
export const REQUIRED = 'text-red-500';
export const BUTTON = 'rounded-control border border-surface-border px-3 py-1 text-sm text-text-primary hover:bg-surface-border/40';
export const CHOSEN_BUTTON = 'rounded-control border border-primary-500 bg-primary-700 px-3 py-1 text-sm text-white';
