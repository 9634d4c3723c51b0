// The one road to the native side: the page's bridge, which the shell's module in the
// web process puts into the page, carrying each call and its promised answer.
import { decodeAnswer, encodeArgs, plainArgs } from './wire';

export type ShellMessage =
  | { kind: 'invoke'; cmd: string; args: Record<string, unknown> }
  | { kind: 'plugin'; op: string; args: Record<string, unknown> };

export type Transport = (message: ShellMessage) => Promise<unknown>;

interface Bridge {
  call(
    kind: string,
    name: string,
    args: string,
    bytes: Uint8Array | null,
    textAsBytes?: boolean
  ): Promise<{ text: string | ArrayBuffer; bytes: ArrayBuffer | null }>;
}

// An answer's JSON text as it crosses: a string, or a long one as the ArrayBuffer of its UTF-8 bytes.
export type AnswerText = string | ArrayBuffer;

// The bridge's answer as it crosses: its JSON text, and its bytes when it has some.
async function callBridge(message: ShellMessage, textAsBytes = false): Promise<{ text: AnswerText; bytes: ArrayBuffer | null }> {
  const bridge = (globalThis as { __kalverinBridge?: Bridge }).__kalverinBridge;
  if (!bridge) throw 'The native shell is not available';
  const { text, bytes } = encodeArgs(message.args);
  try {
    return await bridge.call(message.kind, message.kind === 'invoke' ? message.cmd : message.op, text, bytes, textAsBytes);
  } catch (error) {
    // Rejections carry the native side's text, never an object.
    throw error instanceof Error ? error.message : String(error);
  }
}

const bridgeTransport: Transport = async (message) => {
  const answer = await callBridge(message);
  return decodeAnswer(answer.text as string, answer.bytes);
};

let double: Transport | null = null;

export function send(message: ShellMessage): Promise<unknown> {
  return double ? double({ ...message, args: plainArgs(message.args) }) : bridgeTransport(message);
}

// The answer's JSON text as it crosses, left unparsed (for an answer without bytes), so that
// the page can read it a piece at a time.
export async function sendForText(message: ShellMessage): Promise<AnswerText> {
  if (double) return JSON.stringify(await send(message));
  return (await callBridge(message, true)).text;
}

// Tests replace the native side with a double of the same shape, which sees the
// arguments as the native side reads them; the bridge writes them once itself.
export function setTransport(next: Transport | null): void {
  double = next;
}
