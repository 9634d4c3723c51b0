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

  it('reads the file once, with the version of the bytes read', async () => {
    shell.fs.write(PATH, 'first');
    expect(await readVersioned(PATH)).toEqual({ text: 'first', version: shell.fs.files.get(PATH)!.version });
    expect(shell.messages.map((message) => (message.kind === 'plugin' ? [message.op, message.args.version] : []))).toEqual([
      ['fs.read_file', true]
    ]);
  });

  it('writes bytes as they are beside texts, and a failed write leaves the file as it was', async () => {
    await writeVersioned(PATH, ['%PDF', new Uint8Array([0, 255, 10]), 'é']);
    expect([...shell.fs.files.get(PATH)!.data]).toEqual([37, 80, 68, 70, 0, 255, 10, 0xc3, 0xa9]);
    const run = shell.fs.run.bind(shell.fs);
    vi.spyOn(shell.fs, 'run').mockImplementation((name, args) => {
      if (name === 'rename') throw new Error('Failed to rename: Input/output error');
      return run(name, args);
    });
    await expect(writeVersioned(PATH, ['other'])).rejects.toThrow('Input/output error');
    expect([...shell.fs.files.keys()]).toEqual([PATH]);
    expect(shell.fs.files.get(PATH)!.data.length).toBe(9);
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
