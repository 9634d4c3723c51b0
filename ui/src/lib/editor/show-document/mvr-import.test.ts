import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SceneManager } from '$lib/editor/core';
import type { ShowDocument } from '$lib/editor/show-document/format';
import { setTransport, type ShellMessage } from '$lib/shell';
import { deliverChannelMessage } from '$lib/shell/core';
import { readMvrArchive } from '$lib/services/mvr-import/import';
import { mvrImportProgress } from '$lib/services/mvr-import/progress.svelte';
import type { ImportMvrResult } from '$lib/services/mvr-import/records';
import type { ImportFolders } from '$lib/services/mvr-import/show-document';
import { importMvr } from './mvr-import';

const loader = vi.hoisted(() => ({ loadShowDocument: vi.fn() }));
vi.mock('./load', () => loader);

const sceneManager = {} as SceneManager;
const GDTF = '/d/KALVERIN_data/fixture library/gdtf-files';

const answer = (extra: Partial<ImportMvrResult> = {}): ImportMvrResult => ({
  success: true,
  objects: [
    { id: 'f1', parentId: null, name: 'Spot', type: 'MVRFixture', matrix: '', gdtfSpec: 'A@Spot.gdtf', fixtureIdNumeric: 0, addresses: [], geometries: [] },
    { id: 'f2', parentId: null, name: 'Spot', type: 'MVRFixture', matrix: '', gdtfSpec: ' A@Spot.gdtf', fixtureIdNumeric: 0, addresses: [], geometries: [] }
  ],
  positions: [],
  fixtureCount: 2,
  layerCount: 0,
  warnings: [],
  skippedTypes: [],
  ...extra
});

// The archive read and the show rebuilt from it, as the editor does.
const imported = (folders: ImportFolders, showName?: string) =>
  importMvr(readMvrArchive('/home/u/rig.mvr', folders), sceneManager, folders, showName);

let calls: ShellMessage[];
let seen: unknown[];

// A native side whose import sends two progress messages before it answers.
function nativeSide(importAnswer: ImportMvrResult, resolve: (args: Record<string, unknown>) => unknown) {
  setTransport(async (message) => {
    calls.push(message);
    if (message.kind !== 'invoke') throw 'unexpected';
    if (message.cmd === 'resolve_gdtf_specs') return resolve(message.args);
    const { __channel } = message.args.onProgress as { __channel: number };
    deliverChannelMessage(__channel, 1, { stage: 'parsing', completed: 1, total: 2 });
    deliverChannelMessage(__channel, 0, { stage: 'preparing' });
    seen.push(mvrImportProgress.current);
    return importAnswer;
  });
}

beforeEach(() => {
  calls = [];
  seen = [];
  loader.loadShowDocument.mockReset().mockImplementation(async (_scene, _document, onProgress) => {
    onProgress(1, 2);
    seen.push(mvrImportProgress.current);
    return { view: undefined, notices: [] };
  });
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  setTransport(null);
  vi.restoreAllMocks();
});

describe('MVR import in the editor', () => {
  it('shows progress live, resolves each spec once and loads the built show', async () => {
    nativeSide(answer(), () => ({ 'A@Spot.gdtf': `${GDTF}/A@Spot.gdtf` }));
    const { result } = await imported({ gdtfOutputDir: GDTF, mvrOutputDir: '/d/shows/MVR', modelsOutputDir: '/d/3d files' }, 'Rig');
    expect(result).toEqual(answer());
    expect(calls.map((call) => (call.kind === 'invoke' ? [call.cmd, { ...call.args, onProgress: undefined }] : call))).toEqual([
      ['import_mvr', { filePath: '/home/u/rig.mvr', gdtfOutputDir: GDTF, mvrOutputDir: '/d/shows/MVR', modelsOutputDir: '/d/3d files', onProgress: undefined }],
      ['resolve_gdtf_specs', { dir: GDTF, specs: ['A@Spot.gdtf'] }]
    ]);
    expect(seen).toEqual([{ stage: 'parsing', completed: 1, total: 2 }, { stage: 'building', completed: 1, total: 2 }]);
    const [scene, document] = loader.loadShowDocument.mock.calls[0] as [SceneManager, ShowDocument];
    expect(scene).toBe(sceneManager);
    expect(document.name).toBe('Rig');
    expect(document.gdtfFixtures!.map((fixture) => fixture.filePath)).toEqual([`${GDTF}/A@Spot.gdtf`, `${GDTF}/A@Spot.gdtf`]);
    expect(mvrImportProgress.current).toBeNull();
  });

  it('keeps literal paths when spec resolution is refused', async () => {
    nativeSide(answer(), () => {
      throw 'no such folder';
    });
    await imported({ gdtfOutputDir: GDTF });
    const document = loader.loadShowDocument.mock.calls[0][1] as ShowDocument;
    expect(document.name).toBe('Imported Show');
    expect(document.gdtfFixtures!.map((fixture) => fixture.filePath)).toEqual([`${GDTF}/A@Spot.gdtf`, `${GDTF}/A@Spot.gdtf`]);
    expect(vi.mocked(console.warn).mock.calls).toEqual([
      ['[mvrImport] GDTF spec resolution failed; using literal paths:', 'no such folder'],
      ['[mvrImport] GDTFSpec did not resolve to an extracted file: "A@Spot.gdtf"']
    ]);
  });

  it('returns a failure unchanged without touching the scene, and clears the progress on every end', async () => {
    const failure = answer({ success: false, objects: [], error: 'Failed to open MVR archive' });
    nativeSide(failure, () => ({}));
    expect(await imported({ gdtfOutputDir: GDTF })).toEqual({ result: failure, notices: [] });
    expect(calls).toHaveLength(1);
    expect(loader.loadShowDocument).not.toHaveBeenCalled();
    expect(mvrImportProgress.current).toBeNull();

    nativeSide(answer(), () => ({}));
    loader.loadShowDocument.mockRejectedValue(new Error('scene gone'));
    await expect(imported({ gdtfOutputDir: GDTF })).rejects.toThrow('scene gone');
    expect(mvrImportProgress.current).toBeNull();
  });
});
