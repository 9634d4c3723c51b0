// The one road to the native side: a script message with a promised reply.
export type ShellMessage =
  | { kind: 'invoke'; cmd: string; args: Record<string, unknown> }
  | { kind: 'plugin'; op: string; args: Record<string, unknown> };

export type Transport = (message: ShellMessage) => Promise<unknown>;

interface WebkitHandlers {
  webkit?: { messageHandlers?: Record<string, { postMessage(message: unknown): Promise<unknown> }> };
}

const webkitTransport: Transport = async (message) => {
  const handler = (globalThis as WebkitHandlers).webkit?.messageHandlers?.kalverin;
  if (!handler) throw 'The native shell is not available';
  try {
    return await handler.postMessage(message);
  } catch (error) {
    // Rejections carry the native side's text, never an object.
    throw error instanceof Error ? error.message : String(error);
  }
};

let transport: Transport = webkitTransport;

export function send(message: ShellMessage): Promise<unknown> {
  return transport(message);
}

// Tests replace the native side with a double of the same shape.
export function setTransport(next: Transport | null): void {
  transport = next ?? webkitTransport;
}
