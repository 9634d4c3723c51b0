// The one road to the native side: the page's bridge, which the shell's module in the
// web process puts into the page, carrying each call and its promised answer.
import { decodeAnswer, encodeArgs, plainArgs } from './wire';

export type ShellMessage =
  | { kind: 'invoke'; cmd: string; args: Record<string, unknown> }
  | { kind: 'plugin'; op: string; args: Record<string, unknown> };

export type Transport = (message: ShellMessage) => Promise<unknown>;

interface Bridge {
  call(kind: string, name: string, args: string, bytes: Uint8Array | null): Promise<{ text: string; bytes: ArrayBuffer | null }>;
}

const bridgeTransport: Transport = async (message) => {
  const bridge = (globalThis as { __kalverinBridge?: Bridge }).__kalverinBridge;
  if (!bridge) throw 'The native shell is not available';
  const { text, bytes } = encodeArgs(message.args);
  let answer;
  try {
    answer = await bridge.call(message.kind, message.kind === 'invoke' ? message.cmd : message.op, text, bytes);
  } catch (error) {
    // Rejections carry the native side's text, never an object.
    throw error instanceof Error ? error.message : String(error);
  }
  return decodeAnswer(answer.text, answer.bytes);
};

let transport: Transport = bridgeTransport;

export function send(message: ShellMessage): Promise<unknown> {
  return transport(message);
}

// Tests replace the native side with a double of the same shape, which sees the
// arguments as the native side reads them; the bridge writes them once itself.
export function setTransport(next: Transport | null): void {
  transport = next ? (message) => next({ ...message, args: plainArgs(message.args) }) : bridgeTransport;
}
