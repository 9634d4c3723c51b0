// What the show document and the anchors need of the application frame: the chosen data
// folder and the toasts. Stand-ins of the frame's own settings and toast services, which
// take their place here once they exist.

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

export interface Toasts {
  success(message: string): void;
  error(message: string): void;
  info(message: string): void;
}

export const notifications: Toasts = {
  success: (message) => console.info('[toast]', message),
  error: (message) => console.error('[toast]', message),
  info: (message) => console.info('[toast]', message)
};
