// Native dialogs; a picked file or folder joins the file scopes until the program ends.
import { pluginCall } from './core';

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
  multiple?: boolean;
  directory?: boolean;
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export type MessageKind = 'info' | 'warning' | 'error';

export const open = (options: OpenDialogOptions = {}) =>
  pluginCall<string | string[] | null>('dialog.open', { ...options });

export const save = (options: SaveDialogOptions = {}) => pluginCall<string | null>('dialog.save', { ...options });

export const confirm = (
  message: string,
  options: { title?: string; kind?: MessageKind; okLabel?: string; cancelLabel?: string } = {}
) => pluginCall<boolean>('dialog.confirm', { message, ...options });

export const message = (message: string, options: { title?: string; kind?: MessageKind } = {}) =>
  pluginCall<null>('dialog.message', { message, ...options });
