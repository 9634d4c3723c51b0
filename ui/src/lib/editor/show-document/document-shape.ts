// Whether a parsed file can be read as a show document at all.
import { isRecord } from './record-checks';

const LISTS = ['gdtfFixtures', 'cameraPresets', 'tableSetups', 'views', 'positions', 'groups'];
const RECORDS = ['lastViewState', 'camera', 'settings', 'uiState', 'labelConfig'];

// A sentence saying why the value is no show document, or null when it is one.
export function showDocumentProblem(value: unknown): string | null {
  if (!isRecord(value)) return 'The show file does not hold a show document.';
  if (!Array.isArray(value.objects)) return 'The show file is damaged: its "objects" entry is not a list.';
  const present = (key: string) => value[key] !== undefined && value[key] !== null;
  const notList = LISTS.find((key) => present(key) && !Array.isArray(value[key]));
  if (notList) return `The show file is damaged: its "${notList}" entry is not a list.`;
  const notRecord = RECORDS.find((key) => present(key) && !isRecord(value[key]));
  if (notRecord) return `The show file is damaged: its "${notRecord}" entry is not a record.`;
  return null;
}
