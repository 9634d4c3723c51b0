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
  // Given when asked for: changes whenever the file is written, another file is renamed over
  // it or any of its bytes changes. Telling it reads the whole file.
  version?: string;
}

export interface VersionedBytes {
  data: Uint8Array;
  // The version of exactly the bytes read.
  version: string;
}

export const readTextFile = (path: string) => pluginCall<string>('fs.read_text_file', { path });

export const writeTextFile = (path: string, contents: string) =>
  pluginCall<null>('fs.write_text_file', { path, contents });

// Bytes cross as bytes both ways, never as a list of numbers.
export const readFile = (path: string) => pluginCall<Uint8Array>('fs.read_file', { path });

// The bytes with their version, in one read of the file.
export const readVersionedFile = (path: string) => pluginCall<VersionedBytes>('fs.read_file', { path, version: true });

// With `append`, the bytes go after what the file holds.
export const writeFile = (path: string, data: Uint8Array, options: { append?: boolean } = {}) =>
  pluginCall<null>('fs.write_file', { path, data, append: options.append || undefined });

export const readDir = (path: string) => pluginCall<DirEntry[]>('fs.read_dir', { path });

export const stat = (path: string, options: { version?: boolean } = {}) =>
  pluginCall<FileInfo>('fs.stat', { path, version: options.version || undefined });

export const exists = (path: string) => pluginCall<boolean>('fs.exists', { path });

export const mkdir = (path: string, options: { recursive?: boolean } = {}) =>
  pluginCall<null>('fs.mkdir', { path, recursive: options.recursive ?? false });

export const remove = (path: string, options: { recursive?: boolean } = {}) =>
  pluginCall<null>('fs.remove', { path, recursive: options.recursive ?? false });

// Puts a finished file in `newPath`'s place: flushed to the disk, renamed, the folder flushed.
// With `expectedVersion`, only over a `newPath` that is missing or still at that version;
// otherwise it rejects with "…: the file changed since it was read".
export const rename = (oldPath: string, newPath: string, options: { expectedVersion?: string } = {}) =>
  pluginCall<null>('fs.rename', { oldPath, newPath, expectedVersion: options.expectedVersion });
