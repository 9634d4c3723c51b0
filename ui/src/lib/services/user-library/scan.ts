// What the rescan learns from the GDTF files of the fixture library folder.
import { fs, invoke, path as shellPath } from '$lib/shell';
import type { SimplifiedGdtfDocument } from '../gdtf/document';
import { getDMXModes } from '../gdtf-modes';
import type { ParsedGdtfResponse } from '../gdtf-parser';
import type { GdtfMode } from '../gdtf-share/records';
import type { ScannedFixture, UserLibraryEntry } from './records';

// A negative identifier for a file found on disk: Java's string hash of the path, negated.
export function localRid(path: string): number {
  let hash = 0;
  for (let i = 0; i < path.length; i += 1) hash = ((hash << 5) - hash + path.charCodeAt(i)) | 0;
  return hash === 0 ? -1 : -Math.abs(hash);
}

// Entries and scanned files match by path, with either separator; letter case counts, as it
// does on the file system.
export const normalizeLibraryPath = (path: string) => path.replace(/\\/g, '/');

export function fileStem(path: string): string {
  const name = path.slice(path.lastIndexOf('/') + 1);
  const dot = name.lastIndexOf('.');
  return dot >= 0 ? name.slice(0, dot) : name;
}

// The modes under the names the editor gives them.
export function modesOfDocument(document: SimplifiedGdtfDocument): GdtfMode[] {
  return getDMXModes({ dmxModes: document.fixtureType?.dmxModes?.dmxModes ?? [] }).map(({ name, channels }) => ({
    name,
    dmxfootprint: channels
  }));
}

// The .gdtf files below the folder, in listing order, each sub-folder's files at its place.
export async function scanGdtfFolder(folder: string): Promise<string[]> {
  const files: string[] = [];
  for (const entry of await fs.readDir(folder)) {
    const path = await shellPath.join(folder, entry.name);
    if (entry.isDirectory) files.push(...(await scanGdtfFolder(path)));
    else if (entry.isFile && entry.name.toLowerCase().endsWith('.gdtf')) files.push(path);
  }
  return files;
}

const trimmedOr = (text: string | undefined, fallback: string) => text?.trim() || fallback;

// None when the file cannot be read or parsed; the reason goes to the console.
export async function scanLocalFixture(path: string): Promise<ScannedFixture | null> {
  try {
    const [info, answer] = await Promise.all([fs.stat(path), invoke<ParsedGdtfResponse>('parse_gdtf_file', { path })]);
    if (!answer?.success || !answer.data) return null;
    const document = JSON.parse(answer.data) as SimplifiedGdtfDocument;
    return {
      filePath: path,
      fileSize: info.size,
      fixtureName: trimmedOr(document.fixtureType?.name, fileStem(path)),
      manufacturer: trimmedOr(document.fixtureType?.manufacturer, 'Unknown'),
      dataVersion: trimmedOr(document.dataVersion, '1.2'),
      modes: modesOfDocument(document)
    };
  } catch (error) {
    console.error('Erreur lors du scan local de la fixture:', path, error);
    return null;
  }
}

const has = <T>(value: T | null | undefined): value is T => value !== undefined && value !== null;

// The entry of a scanned file: the service's fields kept from its old entry, the file's own
// fields from the scan. Absent values are left out.
export function mergeLibraryEntry(existing: UserLibraryEntry | undefined, scan: ScannedFixture, now: number): UserLibraryEntry {
  const kept = <K extends keyof UserLibraryEntry>(key: K, fallback?: UserLibraryEntry[K]) =>
    existing && has(existing[key]) ? existing[key] : fallback;
  const entry = {
    rid: kept('rid', localRid(scan.filePath)),
    fixture: scan.fixtureName,
    manufacturer: scan.manufacturer,
    revision: kept('revision', 'Local'),
    creationDate: kept('creationDate'),
    lastModified: kept('lastModified'),
    uploader: kept('uploader', 'Local'),
    rating: kept('rating', '0'),
    version: kept('version', scan.dataVersion),
    creator: kept('creator'),
    uuid: kept('uuid'),
    filesize: scan.fileSize,
    modes: scan.modes.length > 0 ? scan.modes : kept('modes'),
    filePath: scan.filePath,
    downloadedAt: kept('downloadedAt', now)
  };
  for (const key of Object.keys(entry) as (keyof typeof entry)[]) if (entry[key] === undefined) delete entry[key];
  return entry as UserLibraryEntry;
}
