// The one road by which the page writes a file for the user: written whole, piece by piece,
// into a temporary file beside it, which the shell flushes to the disk and renames over the
// target (then flushes the folder), only while the target is still at the version its writer
// expects: a file another window or program changed meanwhile is never written over. A
// document is read with the version of the bytes read (their digest included).
import { fs } from '$lib/shell';
import { errorText } from './errors';
import { temporaryPathFor } from './temporary-files';

const FILE_CHANGED = 'the file changed since it was read';
const MISSING = 'No such file or directory';

export class FileChangedError extends Error {
  constructor(readonly path: string) {
    super(`${path}: ${FILE_CHANGED}`);
    this.name = 'FileChangedError';
  }
}

// The file's version, or null when there is no file.
export async function versionOf(path: string): Promise<string | null> {
  try {
    return (await fs.stat(path, { version: true })).version ?? null;
  } catch (error) {
    if (errorText(error).includes(MISSING)) return null;
    throw error;
  }
}

export interface VersionedText {
  text: string;
  // The version of exactly the bytes read.
  version: string;
}

// The file is read once, its bytes crossing as bytes and decoded once (a text answer would be
// parsed as JSON first); its version is that of the bytes read.
const utf8 = new TextDecoder('utf-8', { fatal: true });

export async function readVersioned(path: string): Promise<VersionedText> {
  const { data, version } = await fs.readVersionedFile(path);
  try {
    return { text: utf8.decode(data), version };
  } catch {
    throw new Error(`Failed to read file ${path}: the file is not valid UTF-8`);
  }
}

export interface VersionedWrite {
  // The version the file must still be at (or there must be no file); absent: written over
  // whatever is there.
  expectedVersion?: string;
  // Told the version the file will have, just before the finished text replaces it.
  onComplete?: (version: string) => void;
}

const encoder = new TextEncoder();
// Bytes gathered before each write.
const BATCH_BYTES = 1 << 20;

// The pieces' bytes in batches of at least BATCH_BYTES, encoded into two buffers taken in turn:
// a batch's bytes stay untouched until the write after it has started, by which time its own
// write has ended.
class ByteBatches {
  #buffers = [new Uint8Array(2 * BATCH_BYTES), new Uint8Array(2 * BATCH_BYTES)];
  #current = 0;
  #filled = 0;

  // The batch, once the piece made it full enough.
  add(piece: string | Uint8Array): Uint8Array | null {
    // UTF-8 takes at most three bytes for each UTF-16 unit.
    const needed = this.#filled + (typeof piece === 'string' ? piece.length * 3 : piece.length);
    let buffer = this.#buffers[this.#current];
    if (buffer.length < needed) {
      buffer = new Uint8Array(Math.max(needed, 2 * buffer.length));
      buffer.set(this.#buffers[this.#current].subarray(0, this.#filled));
      this.#buffers[this.#current] = buffer;
    }
    if (typeof piece === 'string') {
      this.#filled += encoder.encodeInto(piece, buffer.subarray(this.#filled)).written;
    } else {
      buffer.set(piece, this.#filled);
      this.#filled += piece.length;
    }
    return this.#filled >= BATCH_BYTES ? this.take() : null;
  }

  take(): Uint8Array {
    const batch = this.#buffers[this.#current].subarray(0, this.#filled);
    this.#current = 1 - this.#current;
    this.#filled = 0;
    return batch;
  }
}

// Writes the pieces (texts as UTF-8, bytes as they are) and answers the file's new version once
// the file and its folder are on the disk. A file no longer at the expected version throws
// FileChangedError, before anything is written when that is already so. A write that fails
// leaves the file as it was.
export async function writeVersioned(
  path: string,
  pieces: Iterable<string | Uint8Array>,
  options: VersionedWrite = {}
): Promise<string> {
  const { expectedVersion, onComplete } = options;
  if (expectedVersion !== undefined) {
    const current = await versionOf(path);
    if (current !== null && current !== expectedVersion) throw new FileChangedError(path);
  }
  const temporary = temporaryPathFor(path);
  try {
    // Each batch is built while the one before it is being written.
    let writing: Promise<unknown> | null = null;
    const batches = new ByteBatches();
    const write = async (data: Uint8Array) => {
      const append = writing !== null;
      await writing;
      writing = fs.writeFile(temporary, data, { append });
    };
    for (const piece of pieces) {
      const batch = batches.add(piece);
      if (batch) await write(batch);
    }
    const last = batches.take();
    if (last.length > 0 || writing === null) await write(last);
    await writing;
    const version = (await fs.stat(temporary, { version: true })).version!;
    onComplete?.(version);
    await fs.rename(temporary, path, { expectedVersion });
    return version;
  } catch (error) {
    await removeTemporary(temporary);
    if (errorText(error).includes(FILE_CHANGED)) throw new FileChangedError(path);
    throw error;
  }
}

async function removeTemporary(path: string): Promise<void> {
  try {
    if (await fs.exists(path)) await fs.remove(path);
  } catch (removal) {
    console.warn('[documentFile] temporary file not removed:', path, errorText(removal));
  }
}
