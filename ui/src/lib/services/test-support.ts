// A small stand-in for the native side and the web view's storage, for tests.
import { setTransport } from '$lib/shell';

export type FakeHandler = (args: Record<string, unknown>) => unknown;

export interface ShellCall {
  name: string;
  args: Record<string, unknown>;
}

// Answers commands and plug-in operations by name; an unknown name rejects like the shell does.
export function fakeShell(handlers: Record<string, FakeHandler>): ShellCall[] {
  const calls: ShellCall[] = [];
  setTransport(async (message) => {
    const name = message.kind === 'invoke' ? message.cmd : message.op;
    calls.push({ name, args: message.args });
    const handler = handlers[name];
    if (!handler) throw `Command ${name} not found`;
    return handler(message.args);
  });
  return calls;
}

export function memoryStorage(initial: Record<string, string> = {}): Storage {
  const items = new Map(Object.entries(initial));
  return {
    get length() {
      return items.size;
    },
    clear: () => items.clear(),
    getItem: (key) => items.get(key) ?? null,
    key: (index) => [...items.keys()][index] ?? null,
    removeItem: (key) => void items.delete(key),
    setItem: (key, value) => void items.set(key, String(value))
  };
}

// An in-memory secret store behind the shell's secret operations.
export function secretHandlers(store: Map<string, string>): Record<string, FakeHandler> {
  return {
    'secret.get': ({ key }) => store.get(key as string) ?? null,
    'secret.set': ({ key, value }) => {
      store.set(key as string, value as string);
      return null;
    },
    'secret.delete': ({ key }) => {
      store.delete(key as string);
      return null;
    }
  };
}

const EMPTY_SHOW_INDEX = '{"shows":[],"lastUpdate":0}';

// The show index commands over in-memory files; like the native side, a write with
// `expectedContent` is refused when the file no longer holds that text.
export function showIndexHandlers(files: Map<string, string>): Record<string, FakeHandler> {
  return {
    read_show_index: ({ indexPath }) => files.get(indexPath as string) ?? EMPTY_SHOW_INDEX,
    write_show_index: ({ indexPath, content, expectedContent }) => {
      const current = files.get(indexPath as string) ?? EMPTY_SHOW_INDEX;
      if (expectedContent !== undefined && current !== expectedContent) {
        return Promise.reject('Failed to write show index: the index changed since it was read');
      }
      files.set(indexPath as string, content as string);
      return null;
    }
  };
}

// The one FileReader call three.js's GLTFExporter makes, for tests under Node, which has none.
export class BlobReader {
  result: ArrayBuffer | null = null;
  onloadend: (() => void) | null = null;

  readAsArrayBuffer(blob: Blob): void {
    void blob.arrayBuffer().then((bytes) => {
      this.result = bytes;
      this.onloadend?.();
    });
  }
}
