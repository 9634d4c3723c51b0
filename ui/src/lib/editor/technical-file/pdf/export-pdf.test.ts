import { afterEach, describe, expect, it, vi } from 'vitest';
import type { TechnicalFileBlock, TechnicalFileState } from '../../show-document/records/technical-file';
import { setTransport } from '$lib/shell';
import { installShellDouble } from '$lib/shell/testing';
import type { SceneManager } from '../../core';
import { exportTechnicalFilePdf } from './export-pdf';

const raster = vi.hoisted(() => ({ rasterizeBlock: vi.fn() }));
vi.mock('./rasterize-block', () => raster);

afterEach(() => {
  setTransport(null);
  vi.restoreAllMocks();
});

const rect = { x: 10, y: 10, w: 50, h: 20 };
const text = (words: string): TechnicalFileBlock => ({
  id: words,
  type: 'text-field',
  rect,
  config: { paragraphs: [{ runs: [{ text: words, bold: true }], fontSize: 'large', align: 'left' }] }
});
const noView: TechnicalFileBlock = { id: 'v', type: 'viewport-image', rect, config: { viewId: null, viewName: null } };
const sceneManager = { viewManager: { getAll: () => [] } } as unknown as SceneManager;

// The file plug-in as a folder in memory; `failWrite` makes the writes of bytes reject.
function fakeShell({ failWrite = false } = {}) {
  const shell = installShellDouble();
  const run = shell.fs.run.bind(shell.fs);
  vi.spyOn(shell.fs, 'run').mockImplementation((name, args) => {
    if (name === 'write_file') {
      // Bytes cross as bytes: no list of numbers is built of a PDF.
      expect(args.data).toBeInstanceOf(Uint8Array);
      if (failWrite) throw new Error('Failed to write file: No space left on device');
    }
    return run(name, args);
  });
  const calls = () => shell.messages.flatMap((message) => (message.kind === 'plugin' ? [message.op] : []));
  const files = { get: (path: string) => shell.fs.files.get(path)?.data, paths: () => [...shell.fs.files.keys()] };
  return { files, calls, shell };
}

const pdfText = (bytes: Uint8Array) => new TextDecoder('latin1').decode(bytes);

// pdfmake lays out real pages: slow on a busy machine.
describe('technical file PDF export', { timeout: 30000 }, () => {
  it('writes one A4 page per page, empty pages between included', async () => {
    const shell = fakeShell();
    const file: TechnicalFileState = { pages: [{ id: '1', blocks: [text('Rig'), noView] }, { id: '2', blocks: [] }, { id: '3', blocks: [text('Patch')] }] };
    const result = await exportTechnicalFilePdf(file, sceneManager, 'Main Stage', '/data/exports');
    expect(result).toMatchObject({ ok: true, filePath: expect.stringMatching(/^\/data\/exports\/main-stage-\d{4}-\d\d-\d\d\.pdf$/) });
    expect(shell.calls().slice(0, 2)).toEqual(['path.join', 'fs.mkdir']);
    // Written beside it, then put in its place.
    expect(shell.calls().slice(-2)).toEqual(['fs.stat', 'fs.rename']);
    const bytes = shell.files.get((result as { filePath: string }).filePath)!;
    const content = pdfText(bytes);
    expect(content.startsWith('%PDF')).toBe(true);
    expect(content.match(/\/Type \/Page\b/g)).toHaveLength(3);
    expect(content).toContain('/MediaBox [0 0 595.28 841.89]');
  });

  it('answers how many table rows the blocks could not hold', async () => {
    fakeShell();
    const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=';
    const table = (id: string): TechnicalFileBlock => ({ id, type: 'scene-table', rect, config: { setupId: 'list', setupName: 'List' } });
    const left = new Map([['cut', { image: PNG, rowsLeftOut: 17 }], ['whole', { image: PNG, rowsLeftOut: 0 }], ['failed', null], ['more', { image: PNG, rowsLeftOut: 2 }]]);
    raster.rasterizeBlock.mockImplementation(async (block: TechnicalFileBlock) => left.get(block.id));
    const file: TechnicalFileState = { pages: [{ id: '1', blocks: [table('cut'), table('whole'), text('Rig')] }, { id: '2', blocks: [table('failed'), table('more')] }] };
    expect(await exportTechnicalFilePdf(file, sceneManager, 'S', '/e')).toMatchObject({ ok: true, rowsLeftOut: 19 });
  });

  it('a failed write leaves the earlier PDF of the name as it was and answers the error', async () => {
    const first = fakeShell();
    const file = { pages: [{ id: '1', blocks: [text('x')] }] };
    const { filePath } = (await exportTechnicalFilePdf(file, sceneManager, 'S', '/e')) as { filePath: string };
    const earlier = first.files.get(filePath)!;
    const { shell, files } = fakeShell({ failWrite: true });
    shell.fs.write(filePath, earlier);
    const result = await exportTechnicalFilePdf({ pages: [{ id: '1', blocks: [text('other')] }] }, sceneManager, 'S', '/e');
    expect(result).toEqual({ ok: false, error: 'Failed to write file: No space left on device' });
    expect(files.get(filePath)).toEqual(earlier);
    expect(files.paths()).toEqual([filePath]);
  });

  it('refuses a second export while one runs', async () => {
    fakeShell();
    const file = { pages: [{ id: '1', blocks: [text('x')] }] };
    const first = exportTechnicalFilePdf(file, sceneManager, 'S', '/e');
    expect(await exportTechnicalFilePdf(file, sceneManager, 'S', '/e')).toEqual({ ok: false, error: 'Export already in progress' });
    expect((await first).ok).toBe(true);
  });

  it('a folder that cannot be made is thrown, and the next export may run', async () => {
    setTransport(async (message) => {
      if (message.kind === 'plugin' && message.op === 'fs.mkdir') throw 'permission denied';
      return '/e/x.pdf';
    });
    await expect(exportTechnicalFilePdf({ pages: [] }, sceneManager, 'S', '/e')).rejects.toBe('permission denied');
    fakeShell();
    expect((await exportTechnicalFilePdf({ pages: [{ id: '1', blocks: [] }] }, sceneManager, 'S', '/e')).ok).toBe(true);
  });
});
