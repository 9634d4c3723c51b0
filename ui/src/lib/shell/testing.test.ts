import { afterEach, describe, expect, it } from 'vitest';
import { Channel, dialog, fs, invoke, opener, path, secret } from './index';
import { installShellDouble, type ShellDouble } from './testing';

let shell: ShellDouble;
afterEach(() => shell.uninstall());

const rejection = (promise: Promise<unknown>) => promise.then(() => 'resolved', (error) => error);

describe('installShellDouble', () => {
  it('runs the given commands, records them and refuses unknown ones with the native text', async () => {
    shell = installShellDouble({
      commands: {
        greet: ({ name }) => `Hello, ${name}!`,
        fail: () => {
          throw 'bad';
        }
      }
    });
    expect(await invoke('greet', { name: 'Ann', skipped: undefined })).toBe('Hello, Ann!');
    expect(await rejection(invoke('fail'))).toBe('bad');
    expect(await rejection(invoke('nope'))).toBe('Command nope not found');
    expect(shell.invocations('greet')).toEqual([{ name: 'Ann' }]);
  });

  it('delivers channel messages in order', async () => {
    const seen: unknown[] = [];
    shell = installShellDouble({
      commands: {
        import_mvr: ({ onProgress }) => {
          shell.sendToChannel(onProgress, { stage: 'preparing' });
          shell.sendToChannel(onProgress, { stage: 'parsing' });
          return { success: true };
        }
      }
    });
    const onProgress = new Channel();
    onProgress.onmessage = (message) => seen.push(message);
    await invoke('import_mvr', { onProgress });
    expect(seen).toEqual([{ stage: 'preparing' }, { stage: 'parsing' }]);
  });

  it('keeps files in memory with the native error texts', async () => {
    shell = installShellDouble({ files: { '/home/ann/KALVERIN_data/shows/json/a.json': '{"n":1}' } });
    const cases: [Promise<unknown>, unknown][] = [
      [fs.readTextFile('/home/ann/KALVERIN_data/shows/json/a.json'), '{"n":1}'],
      [fs.exists('/home/ann/KALVERIN_data/shows'), true],
      [fs.readDir('/home/ann/KALVERIN_data/shows'), [{ name: 'json', isFile: false, isDirectory: true, isSymlink: false }]],
      [rejection(fs.readTextFile('/home/ann/missing.json')), 'Failed to read file /home/ann/missing.json: No such file or directory'],
      [rejection(fs.writeTextFile('/home/ann/no/dir.json', '')), 'Failed to write file /home/ann/no/dir.json: No such file or directory'],
      [rejection(fs.mkdir('/home/ann/a/b')), 'Failed to create directory /home/ann/a/b: No such file or directory'],
      [rejection(fs.remove('/home/ann/KALVERIN_data')), 'Failed to remove /home/ann/KALVERIN_data: Directory not empty'],
      [rejection(fs.readTextFile('relative.json')), 'Path not allowed: relative.json'],
      [path.join('/home/ann/', 'KALVERIN_data', '../x', 'a.json'), '/home/ann/x/a.json']
    ];
    for (const [promise, expected] of cases) expect(await promise).toEqual(expected);

    await fs.mkdir('/home/ann/out/pdf', { recursive: true });
    await fs.writeFile('/home/ann/out/pdf/plot.pdf', new Uint8Array([37, 80, 255]));
    expect(await fs.readFile('/home/ann/out/pdf/plot.pdf')).toEqual(new Uint8Array([37, 80, 255]));
    expect((await fs.stat('/home/ann/out/pdf/plot.pdf')).size).toBe(3);
    await fs.rename('/home/ann/out', '/home/ann/moved');
    expect(await fs.exists('/home/ann/out/pdf/plot.pdf')).toBe(false);
    expect(await fs.exists('/home/ann/moved/pdf/plot.pdf')).toBe(true);
    await fs.remove('/home/ann/moved', { recursive: true });
    expect(await fs.exists('/home/ann/moved/pdf')).toBe(false);
  });

  it('answers dialogs from the script and records them', async () => {
    shell = installShellDouble({ dialogs: { open: '/home/ann/show.mvr', confirm: ({ message }) => message === 'Delete?' } });
    expect(await dialog.open({ filters: [{ name: 'MVR Files', extensions: ['mvr'] }] })).toBe('/home/ann/show.mvr');
    expect(await dialog.save()).toBeNull();
    expect(await dialog.confirm('Delete?', { kind: 'warning' })).toBe(true);
    expect(await dialog.confirm('Other?')).toBe(false);
    shell.setDialogAnswer('open', null);
    expect(await dialog.open()).toBeNull();
    expect(shell.dialogCalls.map((call) => call.dialog)).toEqual(['open', 'save', 'confirm', 'confirm', 'open']);
    expect(shell.dialogCalls[2].args).toEqual({ message: 'Delete?', kind: 'warning' });
  });

  it('records the opener, refusing addresses outside its rules, and keeps secrets', async () => {
    shell = installShellDouble();
    await opener.openUrl('https://example.com');
    await opener.openPath('/home/ann/KALVERIN_data/exports');
    expect(await rejection(opener.openUrl('file:///etc/passwd'))).toBe('Not allowed to open URL: file:///etc/passwd');
    expect(shell.opened).toEqual([
      { op: 'open_url', target: 'https://example.com' },
      { op: 'open_path', target: '/home/ann/KALVERIN_data/exports' }
    ]);
    expect(await secret.getSecret('gdtf')).toBeNull();
    await secret.setSecret('gdtf', 'pw');
    expect(await secret.getSecret('gdtf')).toBe('pw');
    await secret.deleteSecret('gdtf');
    expect(await secret.getSecret('gdtf')).toBeNull();
    expect(await secret.deleteSecret('gdtf')).toBeNull();
  });
});
