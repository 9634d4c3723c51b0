// Opens links and folders with the desktop's default handler.
import { pluginCall } from './core';

export const openUrl = (url: string) => pluginCall<null>('opener.open_url', { url });

export const openPath = (path: string) => pluginCall<null>('opener.open_path', { path });
