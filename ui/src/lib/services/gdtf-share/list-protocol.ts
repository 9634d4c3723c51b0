// What the page and the list worker say to each other. The worker says it is ready; the page
// sends a list answer's text, a long one as its bytes in pieces (copied a few milliseconds'
// worth per task); the worker sends back the revisions in slices, each as JSON text (which the
// page reads faster than a copied tree), so the page takes in one slice per task and keeps
// drawing its frames in between; then the rest of the answer.
import { readRevisionRuns, type ListAnswerRest, type RevisionListAnswer } from './revision-list-reading';

export const SLICE = 1000;
export const PIECE = 1 << 19;
const WARM_UP_REVISIONS = 2000;

export type ListRequest = { id: number; text: string } | { id: number; piece: ArrayBuffer; total: number };

export type ListReply =
  | { kind: 'ready' }
  | { id: number; kind: 'slice'; json: string }
  | { id: number; kind: 'done'; answer: Omit<RevisionListAnswer, 'list'>; listed: boolean }
  | { id: number; kind: 'failed'; error: string };

// The worker's side: takes requests, putting a text that comes in pieces together first.
export function requestReader(post: (reply: ListReply) => void): (request: ListRequest) => void {
  const arriving = new Map<number, { decoder: TextDecoder; parts: string[]; received: number }>();
  return (request) => {
    if ('text' in request) return answerRequest(request.id, request.text, post);
    const text = arriving.get(request.id) ?? { decoder: new TextDecoder(), parts: [], received: 0 };
    arriving.set(request.id, text);
    text.parts.push(text.decoder.decode(request.piece, { stream: true }));
    text.received += request.piece.byteLength;
    if (text.received < request.total) return;
    arriving.delete(request.id);
    text.parts.push(text.decoder.decode());
    answerRequest(request.id, text.parts.join(''), post);
  };
}

// Reads a made-up list nobody sees, so that the reading code is compiled to speed before the
// first real list arrives (the worker starts with the page, long before a login has listed).
export function warmUp(): void {
  const revision = { rid: 1, fixture: 'Spot', manufacturer: 'Maker', revision: 'r', creationDate: null, lastModified: 1, uploader: 'User', rating: '4', version: '1.2', creator: null, uuid: 'U', filesize: null, modes: [{ name: 'Basic', dmxfootprint: null }] };
  const text = JSON.stringify({ result: true, list: Array.from({ length: WARM_UP_REVISIONS }, (_, rid) => ({ ...revision, rid })) });
  answerRequest(0, text, () => {});
}

// Reads the text and posts the replies, each slice as soon as it is read, so the page takes in
// one while the worker reads the next.
function answerRequest(id: number, text: string, post: (reply: ListReply) => void): void {
  let rest: ListAnswerRest;
  try {
    rest = readRevisionRuns(text, SLICE, (revisions) => post({ id, kind: 'slice', json: JSON.stringify(revisions) }));
  } catch (error) {
    post({ id, kind: 'failed', error: error instanceof Error ? error.message : String(error) });
    return;
  }
  const { listed, ...answer } = rest;
  post({ id, kind: 'done', answer, listed });
}
