// The running import's latest progress, and how the editor shows it.
import type { MvrImportProgress } from './records';

export const MVR_IMPORT_STAGE_LABELS: Readonly<Record<string, string>> = {
  preparing: 'Preparing import…',
  extracting: 'Extracting resources…',
  parsing: 'Parsing scene',
  building: 'Building geometry'
};

const DEFAULT_LABEL = 'Importing MVR…';

class ImportProgressHolder {
  #current = $state<MvrImportProgress | null>(null);

  get current(): MvrImportProgress | null {
    return this.#current;
  }

  set(progress: MvrImportProgress | null): void {
    this.#current = progress;
  }

  clear(): void {
    this.#current = null;
  }
}

export const mvrImportProgress = new ImportProgressHolder();

const hasCount = (progress: MvrImportProgress | null): progress is Required<MvrImportProgress> =>
  !!progress && typeof progress.total === 'number' && progress.total > 0 && typeof progress.completed === 'number';

export function formatMvrImportProgress(progress: MvrImportProgress | null): string {
  const stage = progress?.stage;
  const label = stage !== undefined && Object.hasOwn(MVR_IMPORT_STAGE_LABELS, stage) ? MVR_IMPORT_STAGE_LABELS[stage] : DEFAULT_LABEL;
  return hasCount(progress) ? `${label} ${progress.completed} / ${progress.total}` : label;
}

export function mvrImportProgressPercent(progress: MvrImportProgress | null): number | null {
  if (!hasCount(progress)) return null;
  return Math.min(100, Math.round((progress.completed / progress.total) * 100));
}
