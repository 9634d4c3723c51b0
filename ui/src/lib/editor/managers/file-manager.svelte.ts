import { dialog } from '$lib/shell';
import { FileChangedError, readVersioned, writeVersioned } from '$lib/services/document-file';
import { getDataLayout } from '$lib/services/data-layout';
import { getDataDirectory } from '$lib/services/settings';
import { showChange, type ShowChange } from './show-change';
import { jsonTextPieces } from '$lib/services/json-text-pieces';
import { markLoadStep } from '$lib/services/load-marks';
import { noteShowWriting } from '$lib/services/page-recovery';
import { Manager } from './manager';

export type FileOperation = 'save' | 'saveAsJSON' | 'loadFromJSON';

export interface FileManagerCallbacks {
  onFileLoaded?: (document: unknown, fileName: string) => void;
  onFileSaved?: (fileName: string) => void;
  onError?: (error: unknown, operationName: FileOperation) => void;
  onMarkDirty?: (change: ShowChange) => void;
}

interface NamedDocument {
  name?: string;
}

const fileStem = (text: string) => text.replace(/\s+/g, '_').replace(/[^A-Za-z0-9_-]/g, '').toLowerCase();

// "Stage #1  (main)" becomes "stage_1_main"; an empty name becomes "show"; a name without
// ASCII letters ("日本") is named after the show's id, so no two such shows share a file name.
export function proposedFileName(name: string | undefined, showId?: string): string {
  const stem = fileStem(name || 'show');
  if (/[a-z]/.test(stem)) return `${stem}.json`;
  return showId ? `show-${fileStem(showId)}.json` : 'show.json';
}

export function fileNameOf(path: string): string {
  return path.split(/[/\\]/).filter(Boolean).pop() ?? path;
}

// A save's outcome: written; not written (cancelled, or failed and reported); or refused
// because the file changed on disk since the editor loaded or last wrote it.
export type SaveOutcome = 'written' | 'not-written' | 'file-changed';

export interface SaveOptions {
  // Writes over the file whatever it holds now.
  overwrite?: boolean;
  // Names the proposed file of a show without ASCII letters in its name.
  showId?: string;
  // False: a show without a file is written to the first free name of the proposed file in
  // the shows folder, without asking.
  askForFile?: boolean;
}

// The show document's file and the show's unsaved flag, which the page reads as state. A save
// writes over the file only while it is still the version the editor loaded or last wrote.
export class FileManager extends Manager {
  private currentFilePath: string | null = null;
  // The version of the current file as this editor last saw it; null when it saw none.
  private currentVersion: string | null = null;
  private lastCopy: { path: string; version: string } | null = null;
  private isDirty = $state(false);
  // Counts the changes, so that a write knows whether the show changed while it ran.
  private changes = 0;
  // A write whose landing the unsaved-changes note waits for.
  private writeNoted = false;

  constructor(private readonly callbacks: FileManagerCallbacks = {}) {
    super();
  }

  get currentFileName(): string | null {
    return this.currentFilePath === null ? null : fileNameOf(this.currentFilePath);
  }

  // The document is the show as it is now; changes made while it is written stay unsaved.
  async save(document: NamedDocument, options: SaveOptions = {}): Promise<SaveOutcome> {
    if (this.currentFilePath === null && options.askForFile === false) return this.saveToNewFile(document, options.showId);
    if (this.currentFilePath === null) return (await this.saveAsJSON(document, options.showId)) ? 'written' : 'not-written';
    const path = this.currentFilePath;
    const changes = this.changes;
    try {
      const expectedVersion = options.overwrite ? undefined : (this.currentVersion ?? '');
      this.currentVersion = await this.write(path, document, expectedVersion, changes);
      this.wasWritten(changes);
      return 'written';
    } catch (error) {
      if (error instanceof FileChangedError) return 'file-changed';
      this.report(error, 'save');
      return 'not-written';
    }
  }

  async saveAsJSON(document: NamedDocument, showId?: string): Promise<boolean> {
    const changes = this.changes;
    return this.attempt('saveAsJSON', false, async () => {
      const written = await this.writeThroughDialog(document, changes, showId);
      if (written === null) return false;
      this.currentFilePath = written.path;
      this.currentVersion = written.version;
      this.wasWritten(changes);
      return true;
    });
  }

  // A file of its own for a show that has none: the proposed name, else that name with "-2",
  // "-3", … before its extension; a file that holds a name meanwhile is never written over.
  private async saveToNewFile(document: NamedDocument, showId?: string): Promise<SaveOutcome> {
    const changes = this.changes;
    const folder = getDataLayout(getDataDirectory()).showsJSON;
    const stem = proposedFileName(document.name, showId).replace(/\.json$/, '');
    return this.attempt<SaveOutcome>('save', 'not-written', async () => {
      for (let number = 1; ; number += 1) {
        const path = `${folder}/${number === 1 ? stem : `${stem}-${number}`}.json`;
        try {
          this.currentVersion = await this.write(path, document, '', changes);
        } catch (error) {
          if (error instanceof FileChangedError) continue;
          throw error;
        }
        this.currentFilePath = path;
        this.wasWritten(changes);
        return 'written';
      }
    });
  }

  // Writes a copy through the save dialog and answers its path; this show's own file stays current.
  async saveCopy(document: NamedDocument, showId?: string): Promise<string | null> {
    return this.attempt('saveAsJSON', null, async () => {
      this.lastCopy = await this.writeThroughDialog(document, undefined, showId);
      return this.lastCopy?.path ?? null;
    });
  }

  // The file a copy was written to becomes this show's file.
  useFile(path: string): void {
    this.currentFilePath = path;
    this.currentVersion = this.lastCopy?.path === path ? this.lastCopy.version : null;
    this.isDirty = false;
  }

  async loadFromJSON(path: string | null): Promise<unknown> {
    return this.attempt('loadFromJSON', null, async () => {
      if (!path) throw new Error('No file path given');
      const { text, version } = await readVersioned(path);
      markLoadStep('file read');
      const document: unknown = JSON.parse(text);
      markLoadStep('file parsed');
      this.currentFilePath = path;
      this.currentVersion = version;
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

  // Without a change: something the show stores changed, no object drawn differently.
  markDirty(change: ShowChange = showChange.records()): void {
    this.isDirty = true;
    this.changes += 1;
    if (this.writeNoted) {
      this.writeNoted = false;
      noteShowWriting(null);
    }
    this.callbacks.onMarkDirty?.(change);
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
    this.currentVersion = null;
    this.isDirty = false;
  }

  // Writes the document as its text is built; answers the file's new version. When the show's
  // own document (taken at `changesBefore`) holds every change so far, the unsaved-changes note
  // learns the version the file will have once it is written, so a page that dies meanwhile
  // can tell whether it was.
  private write(path: string, document: NamedDocument, expectedVersion?: string, changesBefore?: number): Promise<string> {
    const onComplete = (version: string) => {
      if (this.changes !== changesBefore) return;
      this.writeNoted = true;
      noteShowWriting({ path, version });
    };
    return writeVersioned(path, jsonTextPieces(document), { expectedVersion, onComplete });
  }

  private async writeThroughDialog(
    document: NamedDocument,
    changesBefore: number | undefined,
    showId?: string
  ): Promise<{ path: string; version: string } | null> {
    const folder = getDataLayout(getDataDirectory()).showsJSON;
    const path = await dialog.save({
      defaultPath: `${folder}/${proposedFileName(document.name, showId)}`,
      filters: [{ name: 'JSON Files', extensions: ['json'] }]
    });
    if (!path) return null;
    return { path, version: await this.write(path, document, undefined, changesBefore) };
  }

  // Clean only when nothing changed since the document was taken.
  private wasWritten(changesBefore: number): void {
    this.isDirty = this.changes !== changesBefore;
    this.callbacks.onFileSaved?.(this.currentFileName!);
  }

  private report(error: unknown, operation: FileOperation): void {
    console.error(`FileManager error in ${operation}:`, error);
    this.callbacks.onError?.(error, operation);
  }

  private async attempt<T>(operation: FileOperation, failed: T, work: () => Promise<T>): Promise<T> {
    try {
      return await work();
    } catch (error) {
      this.report(error, operation);
      return failed;
    }
  }
}
