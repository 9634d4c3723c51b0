import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installShellDouble, type ShellDouble } from '$lib/shell/testing';
import { readVersioned, writeVersioned } from './document-file';

const PATH = '/shows/rig.json';
let shell: ShellDouble;

beforeEach(() => {
  shell = installShellDouble();
  shell.fs.dirs.add('/shows');
});
afterEach(() => {
  shell.uninstall();
  vi.restoreAllMocks();
});

// Runs `meanwhile` after each of the first `times` reads of the file.
function changeAfterReads(times: number, meanwhile: (read: number) => void) {
  const run = shell.fs.run.bind(shell.fs);
  let reads = 0;
  vi.spyOn(shell.fs, 'run').mockImplementation((name, args) => {
    const answer = run(name, args);
    if (name === 'read_file' && reads < times) meanwhile((reads += 1));
    return answer;
  });
}

describe('versioned document files', () => {
  it('writes pieces of every size and script into one file, in order', async () => {
    const pieces = ['{"a": "', 'x'.repeat(70_000), '日本 🎭', '', 'é'.repeat(40_000), '"}'];
    const version = await writeVersioned(PATH, pieces);
    expect(shell.readText(PATH)).toBe(pieces.join(''));
    expect([...shell.fs.files.keys()]).toEqual([PATH]);
    expect(version).toBe(shell.fs.files.get(PATH)!.version);
  });

  it('writes the pieces in batches of at least 1 MiB, each after the one before', async () => {
    const pieces = Array.from({ length: 60 }, (_, n) => (n % 3 === 0 ? 'é日🎭'.repeat(5_000) : `${n}`.repeat(20_000 + n)));
    await writeVersioned(PATH, pieces);
    expect(shell.readText(PATH)).toBe(pieces.join(''));
    const writes = shell.messages.flatMap((message) => (message.kind === 'plugin' && message.op === 'fs.write_file' ? [message.args] : []));
    const sizes = writes.map(({ data }) => (data as Uint8Array).length);
    expect(writes.length).toBeGreaterThan(2);
    expect(sizes.slice(0, -1).every((size) => size >= 1 << 20)).toBe(true);
    expect(writes.map(({ append }) => append ?? false)).toEqual(writes.map((_, n) => n > 0));
  });

  it.each([
    ['once', 1, 'second'],
    ['at every read', 3, null]
  ])('reads a file written while it is read again (%s)', async (_, times, expected) => {
    shell.fs.write(PATH, 'first');
    changeAfterReads(times, (read) => shell.fs.write(PATH, read === 1 ? 'second' : `later ${read}`));
    if (expected === null) {
      await expect(readVersioned(PATH)).rejects.toThrow(`${PATH} kept changing while it was read`);
      return;
    }
    expect(await readVersioned(PATH)).toEqual({ text: expected, version: shell.fs.files.get(PATH)!.version });
  });

  it.each([
    ['text of every script', new TextEncoder().encode('{"name": "日本 é 🎭"}'), { text: '{"name": "日本 é 🎭"}' }],
    ['bytes that are not UTF-8', new Uint8Array([0x7b, 0xff, 0xfe, 0x7d]), `Failed to read file ${PATH}: the file is not valid UTF-8`]
  ])('reads %s from the file\'s bytes', async (_, bytes, expected) => {
    shell.fs.write(PATH, bytes);
    if (typeof expected === 'string') await expect(readVersioned(PATH)).rejects.toThrow(expected);
    else expect(await readVersioned(PATH)).toMatchObject(expected);
  });
});
