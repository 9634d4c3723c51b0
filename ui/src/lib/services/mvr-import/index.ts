export { formatMvrImportProgress, mvrImportProgress, mvrImportProgressPercent, MVR_IMPORT_STAGE_LABELS } from './progress.svelte';
export type { ImportMvrResult, ImportedObject, MvrImportProgress } from './records';
