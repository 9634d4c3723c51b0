import { dialog, fs } from '$lib/shell';
import { getDataLayout } from '$lib/services/data_layout';
import { errorText } from '$lib/services/errors';
import { getDataDirectory } from '$lib/services/settings';
import { temporaryPathFor } from '$lib/services/temporary-files';
import { Manager } from './manager';

export interface FileManagerCallbacks {
  onFileLoaded?: (document: unknown, fileName: string) => void;
  onFileSaved?: (fileName: string) => void;
  onError?: (error: unknown, operationName: string) => void;
  onMarkDirty?: () => void;
}

interface NamedDocument {
  name?: string;
}

// "Stage #1  (main)" becomes "stage_1_main"; an empty name becomes "show".
export function proposedFileName(name: string | undefined): string {
  const stem = (name || 'show').replace(/\s+/g, '_').replace(/[^A-Za-z0-9_-]/g, '').toLowerCase();
  return `${stem}.json`;
}

export function fileNameOf(path: string): string {
  return path.split(/[/\\]/).filter(Boolean).pop() ?? path;
}

// Written beside the target and renamed over it, so an interrupted write never spoils the old
// file; each write has a temporary file of its own, which a failed write removes.
async function writeDocument(path: string, document: unknown): Promise<void> {
  const temporary = temporaryPathFor(path);
  try {
    await fs.writeTextFile(temporary, JSON.stringify(document, null, 2));
    await fs.rename(temporary, path);
  } catch (error) {
    await removeTemporary(temporary);
    throw error;
  }
}

async function removeTemporary(path: string): Promise<void> {
  try {
    if (await fs.exists(path)) await fs.remove(path);
  } catch (removal) {
    console.warn('[FileManager] temporary file not removed:', path, errorText(removal));
  }
}

// The show document's file and the show's unsaved flag.
export class FileManager extends Manager {
  private currentFilePath: string | null = null;
  private isDirty = false;
  // Counts the changes, so that a write knows whether the show changed while it ran.
  private changes = 0;

  constructor(private readonly callbacks: FileManagerCallbacks = {}) {
    super();
  }

  get currentFileName(): string | null {
    return this.currentFilePath === null ? null : fileNameOf(this.currentFilePath);
  }

  // The document is the show as it is now; changes made while it is written stay unsaved.
  async save(document: NamedDocument): Promise<boolean> {
    if (this.currentFilePath === null) return this.saveAsJSON(document);
    const changes = this.changes;
    return this.attempt('save', false, async () => {
      await writeDocument(this.currentFilePath!, document);
      this.wasWritten(changes);
      return true;
    });
  }

  async saveAsJSON(document: NamedDocument): Promise<boolean> {
    const changes = this.changes;
    return this.attempt('saveAsJSON', false, async () => {
      const path = await this.writeThroughDialog(document);
      if (path === null) return false;
      this.currentFilePath = path;
      this.wasWritten(changes);
      return true;
    });
  }

  // Writes a copy through the save dialog and answers its path; this show's own file stays current.
  async saveCopy(document: NamedDocument): Promise<string | null> {
    return this.attempt('saveAsJSON', null, () => this.writeThroughDialog(document));
  }

  // The file a copy was written to becomes this show's file.
  useFile(path: string): void {
    this.currentFilePath = path;
    this.isDirty = false;
  }

  async loadFromJSON(path: string | null): Promise<unknown> {
    return this.attempt('loadFromJSON', null, async () => {
      if (!path) throw new Error('No file path given');
      const document: unknown = JSON.parse(await fs.readTextFile(path));
      this.currentFilePath = path;
      this.isDirty = false;
      this.callbacks.onFileLoaded?.(document, fileNameOf(path));
      return document;
    });
  }

  getCurrentFile(): { path: string | null; name: string | null; isDirty: boolean } {
    return { path: this.currentFilePath, name: this.currentFileName, isDirty: this.isDirty };
  }

  getCurrentFilePath(): string | null {
    return this.currentFilePath;
  }

  markDirty(): void {
    this.isDirty = true;
    this.changes += 1;
    this.callbacks.onMarkDirty?.();
  }

  markClean(): void {
    this.isDirty = false;
  }

  hasUnsavedChanges(): boolean {
    return this.isDirty;
  }

  // No file, nothing unsaved.
  reset(): void {
    this.currentFilePath = null;
    this.isDirty = false;
  }

  private async writeThroughDialog(document: NamedDocument): Promise<string | null> {
    const folder = getDataLayout(getDataDirectory()).showsJSON;
    const path = await dialog.save({
      defaultPath: `${folder}/${proposedFileName(document.name)}`,
      filters: [{ name: 'JSON Files', extensions: ['json'] }]
    });
    if (!path) return null;
    await writeDocument(path, document);
    return path;
  }

  // Clean only when nothing changed since the document was taken.
  private wasWritten(changesBefore: number): void {
    this.isDirty = this.changes !== changesBefore;
    this.callbacks.onFileSaved?.(this.currentFileName!);
  }

  private async attempt<T>(operation: string, failed: T, work: () => Promise<T>): Promise<T> {
    try {
      return await work();
    } catch (error) {
      console.error(`FileManager error in ${operation}:`, error);
      this.callbacks.onError?.(error, operation);
      return failed;
    }
  }
}
