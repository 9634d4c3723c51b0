// A message for the user that a service or an editor step hands back; the page shows it.
export interface Notice {
  kind: 'success' | 'info' | 'error';
  text: string;
  action?: { label: string; fn: () => void };
}
