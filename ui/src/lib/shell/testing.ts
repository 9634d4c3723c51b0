// A stand-in for the native side in front-end tests: named commands from the
// test, an in-memory file system, scripted dialogs, a recorded opener and an
// in-memory secret store. Rejections are plain texts, as from the native side.
import { deliverChannelMessage } from './core';
import { joinPaths, MemoryFs } from './memory-fs';
import { isOpenableUrl } from './opener';
import { setTransport, type ShellMessage } from './transport';

type Args = Record<string, unknown>;
type Answer<T> = T | ((args: Args) => T | Promise<T>);

export interface DialogAnswers {
  open?: Answer<string | string[] | null>;
  save?: Answer<string | null>;
  confirm?: Answer<boolean>;
}

export interface ShellDoubleOptions {
  commands?: Record<string, (args: Args) => unknown | Promise<unknown>>;
  files?: Record<string, string | Uint8Array>;
  dialogs?: DialogAnswers;
}

export interface ShellDouble {
  // Every message sent to the native side, in order.
  readonly messages: ShellMessage[];
  // The arguments of each call of one command, in order.
  invocations(cmd: string): Args[];
  // Dialogs shown ("open", "save", "confirm", "message") with their options.
  readonly dialogCalls: { dialog: string; args: Args }[];
  // What the opener was asked to open.
  readonly opened: { op: 'open_url' | 'open_path'; target: string }[];
  readonly secrets: Map<string, string>;
  readonly fs: MemoryFs;
  readText(path: string): string | undefined;
  setDialogAnswer<K extends keyof DialogAnswers>(dialog: K, answer: DialogAnswers[K]): void;
  // Sends a progress message on a channel passed to a command (its `{__channel}` argument).
  sendToChannel(channel: unknown, message: unknown): void;
  uninstall(): void;
}

async function answerWith<T>(answer: Answer<T> | undefined, args: Args, fallback: T): Promise<T> {
  if (answer === undefined) return fallback;
  return typeof answer === 'function' ? (answer as (args: Args) => T | Promise<T>)(args) : answer;
}

export function installShellDouble(options: ShellDoubleOptions = {}): ShellDouble {
  const fs = new MemoryFs();
  for (const [path, content] of Object.entries(options.files ?? {})) fs.write(path, content);
  const dialogs: DialogAnswers = { ...options.dialogs };
  const channelIndex = new Map<number, number>();
  const double: ShellDouble = {
    messages: [],
    invocations: (cmd) =>
      double.messages.flatMap((m) => (m.kind === 'invoke' && m.cmd === cmd ? [m.args] : [])),
    dialogCalls: [],
    opened: [],
    secrets: new Map(),
    fs,
    readText: (path) => fs.readText(path),
    setDialogAnswer: (dialog, answer) => {
      dialogs[dialog] = answer;
    },
    sendToChannel: (channel, message) => {
      const id = (channel as { __channel: number }).__channel;
      const index = channelIndex.get(id) ?? 0;
      channelIndex.set(id, index + 1);
      deliverChannelMessage(id, index, message);
    },
    uninstall: () => setTransport(null)
  };

  async function plugin(op: string, args: Args): Promise<unknown> {
    const [family, name] = op.split('.', 2);
    switch (family) {
      case 'fs':
        return fs.run(name, args);
      case 'path':
        if (name === 'join') return joinPaths(args.paths as string[]);
        break;
      case 'dialog':
        double.dialogCalls.push({ dialog: name, args });
        if (name === 'open') return answerWith(dialogs.open, args, null);
        if (name === 'save') return answerWith(dialogs.save, args, null);
        if (name === 'confirm') return answerWith(dialogs.confirm, args, false);
        if (name === 'message') return null;
        break;
      case 'opener': {
        const target = String(name === 'open_url' ? args.url : args.path);
        if (name === 'open_url' && !isOpenableUrl(target)) {
          throw new Error(`Not allowed to open URL: ${target}`);
        }
        if (name === 'open_url' || name === 'open_path') {
          double.opened.push({ op: name, target });
          return null;
        }
        break;
      }
      case 'window':
        if (name === 'leave_as_requested') return null;
        break;
      case 'secret': {
        const key = String(args.key);
        if (name === 'get') return double.secrets.get(key) ?? null;
        if (name === 'set') double.secrets.set(key, String(args.value));
        else if (name === 'delete') double.secrets.delete(key);
        else break;
        return null;
      }
    }
    throw new Error(`${op}(): Not Implemented`);
  }

  setTransport(async (message) => {
    double.messages.push(message);
    try {
      if (message.kind === 'plugin') return await plugin(message.op, message.args);
      const command = options.commands?.[message.cmd];
      if (!command) throw `Command ${message.cmd} not found`;
      return await command(message.args);
    } catch (error) {
      throw error instanceof Error ? error.message : String(error);
    }
  });
  return double;
}
