// Path helpers of the shell.
import { pluginCall } from './core';

export const join = (...paths: string[]) => pluginCall<string>('path.join', { paths });
