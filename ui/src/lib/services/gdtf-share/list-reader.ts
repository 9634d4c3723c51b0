// Reads the revision list's answer where the page's frames do not wait for it: in the list
// worker, packed with the page. Where no worker can run (tests, a worker that fails to
// start), the page reads it itself.
import type { AnswerText } from '$lib/shell';
import { PIECE, type ListReply, type ListRequest } from './list-protocol';
import { readRevisionList, type RevisionListAnswer } from './revision-list-reading';
import type { SearchableRevision } from './revision-text';

interface Read {
  text: AnswerText;
  revisions: SearchableRevision[];
  resolve: (answer: RevisionListAnswer) => void;
  reject: (error: Error) => void;
}

const readHere = async (text: AnswerText) => readRevisionList(typeof text === 'string' ? text : new TextDecoder().decode(text));
const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
// How long one task of the page copies pieces before it lets the page draw.
const TASK_MS = 8;

let worker: Worker | null | undefined;
let ready = false;
let nextId = 1;
// Reads asked for before the worker was ready, and those it is answering.
const queued: Read[] = [];
const answering = new Map<number, Read>();

function post(request: ListRequest, transfer: Transferable[] = []): void {
  worker?.postMessage(request, transfer);
}

// A read's text goes to the worker; bytes go in pieces, copied and handed over a few
// milliseconds' worth per task: the bridge's buffer cannot be handed over as it is, and one
// copy of it all could hold up a frame on a busy machine.
async function send(read: Read): Promise<void> {
  const id = nextId++;
  answering.set(id, read);
  if (typeof read.text === 'string') return post({ id, text: read.text });
  const bytes = read.text;
  let taskStart = performance.now();
  for (let at = 0; at === 0 || at < bytes.byteLength; at += PIECE) {
    if (performance.now() - taskStart > TASK_MS) {
      await nextTask();
      taskStart = performance.now();
    }
    const piece = bytes.slice(at, at + PIECE);
    post({ id, piece, total: bytes.byteLength }, [piece]);
  }
}

// A worker that fails before it is ready leaves its reads to the page; one that fails while
// answering has their texts, so those reads fail.
function giveUpWorker(reason: string): void {
  console.warn('[gdtfShare] the list worker failed; the page reads lists itself:', reason);
  worker?.terminate();
  worker = null;
  for (const read of queued.splice(0)) readHere(read.text).then(read.resolve, read.reject);
  for (const [id, read] of answering) {
    answering.delete(id);
    read.reject(new Error(`the list worker failed: ${reason}`));
  }
}

function onReply({ data }: MessageEvent<ListReply>): void {
  if (data.kind === 'ready') {
    ready = true;
    for (const read of queued.splice(0)) void send(read);
    return;
  }
  const read = answering.get(data.id);
  if (!read) return;
  if (data.kind === 'slice') {
    for (const revision of JSON.parse(data.json) as SearchableRevision[]) read.revisions.push(revision);
    return;
  }
  answering.delete(data.id);
  if (data.kind === 'failed') read.reject(new Error(data.error));
  else read.resolve(data.listed ? { ...data.answer, list: read.revisions } : data.answer);
}

function listWorker(): Worker | null {
  if (worker !== undefined) return worker;
  if (typeof Worker !== 'function') return (worker = null);
  try {
    worker = new Worker(new URL('./list-worker.ts', import.meta.url), { type: 'module', name: 'revision list' });
  } catch (error) {
    console.warn('[gdtfShare] the list worker cannot start; the page reads lists itself:', error);
    return (worker = null);
  }
  worker.onmessage = onReply;
  worker.onerror = (event) => giveUpWorker(event.message);
  return worker;
}

// Starts the worker ahead of the first list, so its start-up is not waited for then.
export function prepareListReader(): void {
  listWorker();
}

// The answer of `gdtf_get_list` read from its JSON text; rejects when the text is no JSON.
export function readListOffThePage(text: AnswerText): Promise<RevisionListAnswer> {
  if (!listWorker()) return readHere(text);
  return new Promise((resolve, reject) => {
    const read = { text, revisions: [], resolve, reject };
    if (ready) void send(read);
    else queued.push(read);
  });
}
