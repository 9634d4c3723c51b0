import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PIECE, requestReader, SLICE, type ListReply, type ListRequest } from './list-protocol';
import { readRevisionList } from './revision-list-reading';

// Stands in for the list worker: answers as it does, each reply in a task of its own; one
// made to fail reports an error event instead of answering.
class FakeWorker {
  static made: FakeWorker[] = [];
  static failing = false;
  onmessage: ((event: { data: ListReply }) => void) | null = null;
  onerror: ((event: { message: string }) => void) | null = null;
  replies: ListReply[] = [];
  terminated = false;

  transferred: ArrayBuffer[] = [];
  read = requestReader((reply) => this.reply(reply));

  constructor(
    readonly url: URL,
    readonly options: WorkerOptions
  ) {
    FakeWorker.made.push(this);
    setTimeout(() => {
      if (FakeWorker.failing) this.onerror?.({ message: 'the worker script could not be loaded' });
      else this.reply({ kind: 'ready' });
    });
  }

  reply(reply: ListReply): void {
    this.replies.push(reply);
    setTimeout(() => this.onmessage?.({ data: reply }));
  }

  postMessage(request: ListRequest, transfer: ArrayBuffer[]): void {
    this.transferred.push(...transfer);
    setTimeout(() => this.read(request));
  }

  terminate(): void {
    this.terminated = true;
  }
}

const listText = (count: number, maker: string): string =>
  JSON.stringify({
    result: true,
    timestamp: 7,
    list: Array.from({ length: count }, (_, i) => ({ rid: i + 1, fixture: `Spot ${i}`, manufacturer: `${maker} ${i % 3}`, revision: 'r', uploader: 'U', rating: '2', version: '1' }))
  });

async function freshReader() {
  vi.resetModules();
  return (await import('./list-reader')).readListOffThePage;
}

beforeEach(() => {
  FakeWorker.made = [];
  FakeWorker.failing = false;
  vi.stubGlobal('Worker', FakeWorker);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('reading the list off the page', () => {
  it('reads lists in one module worker, in slices, and puts each back together in order', async () => {
    const read = await freshReader();
    const texts = [listText(2 * SLICE + 7, 'Acme'), listText(3, 'Beta')];
    const answers = await Promise.all(texts.map(read));
    expect(answers).toEqual(texts.map(readRevisionList));
    expect(FakeWorker.made).toHaveLength(1);
    const [worker] = FakeWorker.made;
    expect(worker.options.type).toBe('module');
    expect(worker.url.pathname.endsWith('/list-worker.ts')).toBe(true);
    // Three slices and the end of the first list, one slice and the end of the second.
    expect(worker.replies.map((reply) => ('id' in reply ? `${reply.id} ${reply.kind}` : reply.kind))).toEqual([
      'ready',
      '1 slice',
      '1 slice',
      '1 slice',
      '1 done',
      '2 slice',
      '2 done'
    ]);
    expect(worker.replies.every((reply) => reply.kind !== 'slice' || typeof reply.json === 'string')).toBe(true);
  });

  it('hands a long text over as its bytes, in pieces, a character split between two included', async () => {
    const read = await freshReader();
    // An "é" whose two bytes lie on either side of the first piece's end.
    const start = '{"result":true,"note":"';
    const text = `${start}${'a'.repeat(PIECE - 1 - start.length)}é",${listText(3000, 'Société').slice(1)}`;
    const bytes = new TextEncoder().encode(text);
    expect([bytes[PIECE - 1], bytes[PIECE]]).toEqual([0xc3, 0xa9]);
    expect(await read(bytes.buffer)).toEqual(readRevisionList(text));
    const [worker] = FakeWorker.made;
    expect(worker.transferred.map((piece) => piece.byteLength)).toEqual([PIECE, bytes.byteLength - PIECE]);
    expect(bytes.byteLength).toBe(worker.transferred[0].byteLength + worker.transferred[1].byteLength);
  });

  it('passes on an answer without a list, and refuses a text that is no JSON', async () => {
    const read = await freshReader();
    expect(await read('{"result":false,"error":"Non autorisé. Veuillez vous connecter."}')).toEqual({
      result: false,
      error: 'Non autorisé. Veuillez vous connecter.'
    });
    await expect(read('<html>')).rejects.toThrow();
  });

  it('reads on the page when the worker fails to start, the waiting read and every later one', async () => {
    FakeWorker.failing = true;
    const read = await freshReader();
    const text = listText(5, 'Acme');
    expect(await read(new TextEncoder().encode(text).buffer)).toEqual(readRevisionList(text));
    expect(await read(text)).toEqual(readRevisionList(text));
    expect(FakeWorker.made).toHaveLength(1);
    expect(FakeWorker.made[0].terminated).toBe(true);
    expect(FakeWorker.made[0].transferred).toEqual([]);
  });

  it('fails a read whose worker fails while answering it', async () => {
    const read = await freshReader();
    await read(listText(1, 'Acme'));
    const [worker] = FakeWorker.made;
    worker.postMessage = () => setTimeout(() => worker.onerror?.({ message: 'out of memory' }));
    await expect(read(listText(2, 'Acme'))).rejects.toThrow('the list worker failed: out of memory');
    const text = listText(3, 'Acme');
    expect(await read(text)).toEqual(readRevisionList(text));
  });
});
