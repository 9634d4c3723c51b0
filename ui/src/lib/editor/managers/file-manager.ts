import { Manager } from './manager';

// The show's file and its unsaved flag.
export class FileManager extends Manager {
  private currentFilePath: string | null = null;
  private unsaved = false;

  constructor(private readonly callbacks: { onMarkDirty: () => void }) {
    super();
  }

  markDirty(): void {
    this.unsaved = true;
    this.callbacks.onMarkDirty();
  }

  markClean(): void {
    this.unsaved = false;
  }

  hasUnsavedChanges(): boolean {
    return this.unsaved;
  }

  getCurrentFilePath(): string | null {
    return this.currentFilePath;
  }

  // No file, nothing unsaved.
  reset(): void {
    this.currentFilePath = null;
    this.unsaved = false;
  }
}
