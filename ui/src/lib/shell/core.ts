import { send, sendForText, type AnswerText } from './transport';

// Ordered messages from a running command; `onmessage` sees them in send order.
export class Channel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void = () => {};
  #next = 0;
  #early = new Map<number, T>();

  constructor() {
    this.id = registerChannel(this as Channel<unknown>);
  }

  // Called by the native side with the message's running index.
  deliver(index: number, message: T): void {
    this.#early.set(index, message);
    while (this.#early.has(this.#next)) {
      const next = this.#early.get(this.#next) as T;
      this.#early.delete(this.#next);
      this.#next += 1;
      this.onmessage(next);
    }
  }

  close(): void {
    channels.delete(this.id);
  }

  toJSON(): { __channel: number } {
    return { __channel: this.id };
  }
}

const channels = new Map<number, Channel<unknown>>();
let nextChannelId = 1;

function registerChannel(channel: Channel<unknown>): number {
  const id = nextChannelId++;
  channels.set(id, channel);
  return id;
}

export function deliverChannelMessage(id: number, index: number, message: unknown): void {
  channels.get(id)?.deliver(index, message);
}

(globalThis as { __kalverinChannel?: typeof deliverChannelMessage }).__kalverinChannel = deliverChannelMessage;

// Calls a named native command; rejects with the command's text. One argument may be a
// Uint8Array, and an answer's bytes arrive as one.
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return (await send({ kind: 'invoke', cmd, args })) as T;
}

// The same for an answer that the page reads a piece at a time: its JSON text, a long one as
// its UTF-8 bytes, which need not become one string first.
export function invokeText(cmd: string, args: Record<string, unknown> = {}): Promise<AnswerText> {
  return sendForText({ kind: 'invoke', cmd, args });
}

// Calls one of the shell's own plug-in operations ("fs.read_text_file", ...).
export async function pluginCall<T = unknown>(op: string, args: Record<string, unknown> = {}): Promise<T> {
  return (await send({ kind: 'plugin', op, args })) as T;
}
