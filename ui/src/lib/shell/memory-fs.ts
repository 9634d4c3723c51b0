// An in-memory file system answering the file plug-in's operations with the
// native side's texts; used by the shell double.
import type { DirEntry, FileInfo } from './fs';

type Args = Record<string, unknown>;

const ENOENT = 'No such file or directory';

// "." and ".." folded, repeated and trailing separators dropped.
export function normalizePath(path: string): string {
  const absolute = path.startsWith('/');
  const parts: string[] = [];
  for (const part of path.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') {
      if (parts.length && parts[parts.length - 1] !== '..') parts.pop();
      else if (!absolute) parts.push('..');
      continue;
    }
    parts.push(part);
  }
  const joined = parts.join('/');
  return absolute ? `/${joined}` : joined || '.';
}

export function joinPaths(parts: string[]): string {
  const joined = parts.filter((part) => part !== '').join('/');
  return joined === '' ? '.' : normalizePath(joined);
}

function parentOf(path: string): string {
  const at = path.lastIndexOf('/');
  return at <= 0 ? '/' : path.slice(0, at);
}

function concat(a: Uint8Array, b: Uint8Array): Uint8Array {
  const joined = new Uint8Array(a.length + b.length);
  joined.set(a);
  joined.set(b, a.length);
  return joined;
}

function fail(phrase: string, reason: string): never {
  throw new Error(`${phrase}: ${reason}`);
}

interface MemoryFile {
  data: Uint8Array;
  mtime: number;
  version: string;
}

const FILE_CHANGED = 'the file changed since it was read';

export class MemoryFs {
  readonly files = new Map<string, MemoryFile>();
  readonly dirs = new Set<string>(['/']);
  private writes = 0;

  // As another program would write the file: it gets a new version.
  write(path: string, content: string | Uint8Array): void {
    const real = normalizePath(path);
    this.makeParents(real);
    const data = typeof content === 'string' ? new TextEncoder().encode(content) : content;
    this.files.set(real, this.newFile(data));
  }

  private newFile(data: Uint8Array): MemoryFile {
    this.writes += 1;
    return { data, mtime: Date.now(), version: `v${this.writes}` };
  }

  readText(path: string): string | undefined {
    const file = this.files.get(normalizePath(path));
    return file && new TextDecoder().decode(file.data);
  }

  // Runs one "fs.*" operation; throws an Error carrying the native text.
  run(name: string, args: Args): unknown {
    const path = (key = 'path') => {
      const given = args[key];
      if (typeof given !== 'string') throw new Error(`invalid args \`${key}\` for operation \`fs.${name}\`: expected a string`);
      if (!given.startsWith('/')) throw new Error(`Path not allowed: ${given}`);
      return { given, real: normalizePath(given) };
    };
    switch (name) {
      case 'read_text_file': {
        const data = this.readData(path());
        let text: string;
        try {
          text = new TextDecoder('utf-8', { fatal: true }).decode(data);
        } catch {
          return fail(`Failed to read file ${path().given}`, 'the file is not valid UTF-8');
        }
        return text;
      }
      case 'read_file': {
        const data = this.readData(path()).slice();
        return args.version === true ? { data, version: this.files.get(path().real)!.version } : data;
      }
      case 'write_text_file':
        return this.writeData(path(), new TextEncoder().encode(String(args.contents)));
      case 'write_file': {
        if (!(args.data instanceof Uint8Array)) throw new Error('invalid args `data` for operation `fs.write_file`: expected bytes');
        const target = path();
        const before = args.append === true ? this.files.get(target.real)?.data : undefined;
        return this.writeData(target, before ? concat(before, args.data) : args.data.slice());
      }
      case 'read_dir':
        return this.readDir(path());
      case 'stat':
        return this.stat(path(), args.version === true);
      case 'exists': {
        const { real } = path();
        return this.files.has(real) || this.dirs.has(real);
      }
      case 'mkdir':
        return this.mkdir(path(), args.recursive === true);
      case 'remove':
        return this.remove(path(), args.recursive === true);
      case 'rename':
        return this.rename(path('oldPath'), path('newPath'), args.expectedVersion as string | undefined);
      default:
        throw new Error(`fs.${name}(): Not Implemented`);
    }
  }

  private makeParents(path: string): void {
    for (let dir = parentOf(path); !this.dirs.has(dir); dir = parentOf(dir)) this.dirs.add(dir);
  }

  private readData({ given, real }: { given: string; real: string }): Uint8Array {
    if (this.dirs.has(real)) fail(`Failed to read file ${given}`, 'Is a directory');
    const file = this.files.get(real);
    if (!file) fail(`Failed to read file ${given}`, ENOENT);
    return file.data;
  }

  private writeData({ given, real }: { given: string; real: string }, data: Uint8Array): null {
    if (this.dirs.has(real)) fail(`Failed to write file ${given}`, 'Is a directory');
    if (!this.dirs.has(parentOf(real))) fail(`Failed to write file ${given}`, ENOENT);
    this.files.set(real, this.newFile(data));
    return null;
  }

  private children(dir: string): string[] {
    const prefix = dir === '/' ? '/' : `${dir}/`;
    const names = new Set<string>();
    for (const path of [...this.files.keys(), ...this.dirs]) {
      if (path.startsWith(prefix) && path !== dir) names.add(path.slice(prefix.length).split('/')[0]);
    }
    return [...names].sort();
  }

  private readDir({ given, real }: { given: string; real: string }): DirEntry[] {
    if (this.files.has(real)) fail(`Failed to read directory ${given}`, 'Not a directory');
    if (!this.dirs.has(real)) fail(`Failed to read directory ${given}`, ENOENT);
    return this.children(real).map((name) => {
      const child = joinPaths([real, name]);
      return { name, isFile: this.files.has(child), isDirectory: this.dirs.has(child), isSymlink: false };
    });
  }

  // The version only when asked for, as the native side tells it.
  private stat({ given, real }: { given: string; real: string }, withVersion: boolean): FileInfo {
    const file = this.files.get(real);
    const version = (text: string) => (withVersion ? { version: text } : {});
    if (file) {
      return { isFile: true, isDirectory: false, isSymlink: false, size: file.data.length, mtime: file.mtime, ...version(file.version) };
    }
    if (this.dirs.has(real)) return { isFile: false, isDirectory: true, isSymlink: false, size: 0, mtime: 0, ...version(real) };
    return fail(`Failed to get file info ${given}`, ENOENT);
  }

  private mkdir({ given, real }: { given: string; real: string }, recursive: boolean): null {
    const phrase = `Failed to create directory ${given}`;
    if (this.files.has(real)) fail(phrase, 'File exists');
    if (this.dirs.has(real)) return recursive ? null : fail(phrase, 'File exists');
    if (!recursive && !this.dirs.has(parentOf(real))) fail(phrase, ENOENT);
    this.makeParents(real);
    this.dirs.add(real);
    return null;
  }

  private remove({ given, real }: { given: string; real: string }, recursive: boolean): null {
    const phrase = `Failed to remove ${given}`;
    if (this.files.delete(real)) return null;
    if (!this.dirs.has(real)) fail(phrase, ENOENT);
    if (this.children(real).length && !recursive) fail(phrase, 'Directory not empty');
    this.moveTree(real, null);
    return null;
  }

  // With `expectedVersion`, only over a target that is missing or still at that version.
  private rename(from: { given: string; real: string }, to: { given: string; real: string }, expectedVersion?: string): null {
    const phrase = `Failed to rename ${from.given} to ${to.given}`;
    if (!this.files.has(from.real) && !this.dirs.has(from.real)) fail(phrase, ENOENT);
    if (!this.dirs.has(parentOf(to.real))) fail(phrase, ENOENT);
    const target = this.files.get(to.real);
    if (expectedVersion !== undefined && target && target.version !== expectedVersion) fail(phrase, FILE_CHANGED);
    this.moveTree(from.real, to.real);
    return null;
  }

  // Moves a file or a folder with everything below it; `to` null removes it.
  private moveTree(from: string, to: string | null): void {
    const moved = (path: string) => (to === null ? null : to + path.slice(from.length));
    const inside = (path: string) => path === from || path.startsWith(`${from}/`);
    for (const [path, file] of [...this.files]) {
      if (!inside(path)) continue;
      this.files.delete(path);
      const target = moved(path);
      if (target !== null) this.files.set(target, file);
    }
    for (const dir of [...this.dirs]) {
      if (!inside(dir)) continue;
      this.dirs.delete(dir);
      const target = moved(dir);
      if (target !== null) this.dirs.add(target);
    }
  }
}
