// The list worker: reads revision lists off the page's thread (see list-reader.ts).
import { requestReader, warmUp, type ListReply, type ListRequest } from './list-protocol';

const worker = self as unknown as Worker;
const post = (reply: ListReply) => worker.postMessage(reply);
const read = requestReader(post);
worker.onmessage = (event: MessageEvent<ListRequest>) => read(event.data);
warmUp();
post({ kind: 'ready' });
