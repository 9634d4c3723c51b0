// The library index files (the scene library, the user fixture library), read and written
// whole through read_user_library and write_user_library. A file that is there but could not
// be read is never written over, and the changes of one file run one after another, each
// on the content the one before it left. A write lands only over the text its change was
// applied to; when another window wrote the file in between, the change is applied afresh.
import { invoke } from '$lib/shell';
import { errorText } from './errors';
import { isRecord } from './is-record';

export interface LibraryWriteResult {
  success: boolean;
  error?: string;
}

// A change's write result, and what the change answered when it ran.
export type LibraryChangeResult<R> = LibraryWriteResult & { value?: R };

// The write result alone, without what the change answered.
export const writeResultOf = ({ success, error }: LibraryWriteResult): LibraryWriteResult =>
  error === undefined ? { success } : { success, error };

export interface LibraryIndex {
  lastUpdate: number;
}

export interface IndexFormat<T extends LibraryIndex> {
  empty(): T;
  // The index of a stored JSON object, keeping the keys it does not know; throws on a wrong shape.
  decode(stored: Record<string, unknown>): T;
  // The failure text of an error that carries no message.
  unknownError: string;
}

// `text` is what the file held (empty for a missing one); `cause` is the thrown error, when there was one.
export type IndexRead<T> =
  | { state: 'missing'; text: string }
  | { state: 'read'; index: T; text: string }
  | { state: 'unreadable'; reason: string; cause?: unknown };

interface DocumentReadResult {
  success: boolean;
  content?: string | null;
  error?: string;
}

export const unreadableIndexText = (path: string, reason: string) =>
  `Library file could not be read, so it was not changed: ${path} (${reason})`;

export function listOf(stored: Record<string, unknown>, key: string): unknown[] {
  const value = stored[key];
  if (value === undefined) return [];
  if (!Array.isArray(value)) throw new Error(`"${key}" is not a list`);
  return value;
}

const messageOf = (error: unknown) => (error instanceof Error || typeof error === 'string' ? errorText(error) : '');

export async function readLibraryIndex<T extends LibraryIndex>(path: string, format: IndexFormat<T>): Promise<IndexRead<T>> {
  try {
    const answer = await invoke<DocumentReadResult>('read_user_library', { path });
    if (!answer.success) return { state: 'unreadable', reason: answer.error || 'the read failed' };
    if (!answer.content) return { state: 'missing', text: answer.content ?? '' };
    const stored: unknown = JSON.parse(answer.content);
    if (!isRecord(stored)) throw new Error('the file does not hold a JSON object');
    return { state: 'read', index: format.decode(stored), text: answer.content };
  } catch (cause) {
    return { state: 'unreadable', reason: errorText(cause), cause };
  }
}

const turns = new Map<string, Promise<unknown>>();

// Runs `work` once every earlier work on the same file has ended.
function inTurn<R>(path: string, work: () => Promise<R>): Promise<R> {
  const run = (turns.get(path) ?? Promise.resolve()).then(work);
  const settled = run.catch(() => undefined);
  turns.set(path, settled);
  void settled.then(() => turns.get(path) === settled && turns.delete(path));
  return run;
}

// Why the native side refused a write over a file that another window changed meanwhile.
const LIBRARY_CHANGED = 'the library changed since it was read';
// A change is applied afresh to what another window wrote, a few times at most.
const WRITE_ATTEMPTS = 5;

// Reads the file, lets `change` alter the index in place and writes it back with a new
// `lastUpdate`, only over the text that was read. Nothing is written when the file could not
// be read or `change` throws.
export function changeLibraryIndex<T extends LibraryIndex, R>(
  path: string,
  format: IndexFormat<T>,
  change: (index: T) => R | Promise<R>
): Promise<LibraryChangeResult<R>> {
  return inTurn(path, async () => {
    try {
      for (let attempt = 1; ; attempt += 1) {
        const read = await readLibraryIndex(path, format);
        if (read.state === 'unreadable') return { success: false, error: unreadableIndexText(path, read.reason) };
        const index = read.state === 'read' ? read.index : format.empty();
        const value = await change(index);
        index.lastUpdate = Date.now();
        const content = JSON.stringify(index, null, 2);
        const written = await invoke<LibraryWriteResult>('write_user_library', { path, content, expectedContent: read.text });
        const changedMeanwhile = !written.success && written.error?.includes(LIBRARY_CHANGED);
        if (!changedMeanwhile || attempt === WRITE_ATTEMPTS) return { ...written, value };
      }
    } catch (error) {
      return { success: false, error: messageOf(error) || format.unknownError };
    }
  });
}
