// What the show document and the anchors need of the application frame: the chosen data
// folder and the toasts.

const SETTINGS_KEY = 'kalverin_settings';

// `dataDirectory` of the stored settings record, read at every call; empty when unset.
export function getDataDirectory(): string {
  try {
    const record = JSON.parse(globalThis.localStorage?.getItem(SETTINGS_KEY) ?? 'null');
    return typeof record?.dataDirectory === 'string' ? record.dataDirectory : '';
  } catch {
    return '';
  }
}

export { notifications } from './notifications.svelte';
