// File access within the granted scopes.
import { pluginCall } from './core';

export interface DirEntry {
  name: string;
  isFile: boolean;
  isDirectory: boolean;
  isSymlink: boolean;
}

export interface FileInfo {
  isFile: boolean;
  isDirectory: boolean;
  isSymlink: boolean;
  size: number;
  mtime: number | null;
}

export const readTextFile = (path: string) => pluginCall<string>('fs.read_text_file', { path });

export const writeTextFile = (path: string, contents: string) =>
  pluginCall<null>('fs.write_text_file', { path, contents });

// Bytes cross as bytes both ways, never as a list of numbers.
export const readFile = (path: string) => pluginCall<Uint8Array>('fs.read_file', { path });

export const writeFile = (path: string, data: Uint8Array) => pluginCall<null>('fs.write_file', { path, data });

export const readDir = (path: string) => pluginCall<DirEntry[]>('fs.read_dir', { path });

export const stat = (path: string) => pluginCall<FileInfo>('fs.stat', { path });

export const exists = (path: string) => pluginCall<boolean>('fs.exists', { path });

export const mkdir = (path: string, options: { recursive?: boolean } = {}) =>
  pluginCall<null>('fs.mkdir', { path, recursive: options.recursive ?? false });

export const remove = (path: string, options: { recursive?: boolean } = {}) =>
  pluginCall<null>('fs.remove', { path, recursive: options.recursive ?? false });

export const rename = (oldPath: string, newPath: string) => pluginCall<null>('fs.rename', { oldPath, newPath });
