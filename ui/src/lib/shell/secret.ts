// The desktop's secret store (one entry per key).
import { pluginCall } from './core';

export const getSecret = (key: string) => pluginCall<string | null>('secret.get', { key });

export const setSecret = (key: string, value: string) => pluginCall<null>('secret.set', { key, value });

export const deleteSecret = (key: string) => pluginCall<null>('secret.delete', { key });
