// What the show document, the anchors and the fixture types need of the application frame:
// the chosen data folder, read from the stored settings record, and the toast store.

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
