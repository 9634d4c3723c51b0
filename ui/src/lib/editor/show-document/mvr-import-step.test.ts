import { Group, type Object3D } from 'three';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SceneManager } from '$lib/editor/core';
import { MVRFixture } from '$lib/editor/scene-model';
import { importResult } from '$lib/services/mvr-import/import-result.testing';
import type { ImportMvrResult } from '$lib/services/mvr-import/records';
import { runEditorImport, startEditorImport, warningToasts } from './mvr-import-step';

const importer = vi.hoisted(() => ({ importMvr: vi.fn(), readMvrArchive: vi.fn() }));
vi.mock('./mvr-import', () => ({ importMvr: importer.importMvr }));
vi.mock('$lib/services/mvr-import/import', () => ({ readMvrArchive: importer.readMvrArchive }));

let toasts: [string, string, unknown][];

// A layer of fixtures as the import builds them: `loaded` with their fixture type's model,
// `missing` with the placeholder alone.
function importedScene(loaded: number, missing: number): Object3D {
  const layer = new Group();
  for (let i = 0; i < loaded + missing; i++) {
    const fixture = new MVRFixture(`Spot ${i + 1}`);
    const model = new Group();
    if (i < loaded) model.userData.isGDTFFixture = true;
    else model.userData.isPlaceholder = true;
    fixture.add(model);
    layer.add(fixture);
  }
  return layer;
}

// `frameDrawn` settles the wait for the first frame of the built show (at once without it).
function run(result: ImportMvrResult | Error, scene: Object3D = new Group(), frameDrawn = Promise.resolve()) {
  importer.readMvrArchive.mockImplementation(async () => {
    if (result instanceof Error) throw result;
    return result;
  });
  importer.importMvr.mockImplementation(async (read: Promise<ImportMvrResult>) => ({ result: await read, notices: [] }));
  // Whether frames were held at each change told, which would otherwise ask for a frame of its own.
  let holds = 0;
  const framesHeld: boolean[] = [];
  const markDirty = vi.fn(() => framesHeld.push(holds > 0));
  const afterNextFrame = vi.fn(() => frameDrawn);
  const holdFrames = vi.fn(() => {
    holds += 1;
    let held = true;
    return () => {
      if (held) holds -= 1;
      held = false;
    };
  });
  const context = {
    sceneManager: Object.assign(new Group().add(scene), { showBuilt: ({ edit }: { edit: boolean }) => edit && markDirty(), afterNextFrame, holdFrames }) as unknown as SceneManager,
    showName: 'Festival',
    onBuilt: vi.fn(),
    onImported: vi.fn(),
    openLibrary: vi.fn()
  };
  // The page shows the notices of the outcome as it arrives.
  const done = runEditorImport(startEditorImport('/home/u/rig.mvr'), context).then(({ notices, ...outcome }) => {
    toasts.push(...notices.map(({ kind, text, action }): [string, string, unknown] => [kind, text, action ? { action } : undefined]));
    return outcome;
  });
  return { context, markDirty, framesHeld, afterNextFrame, done };
}

function placeholderToasts() {
  return toasts.filter(([, message]) => message.includes('placeholder geometry'));
}

beforeEach(() => {
  toasts = [];
  vi.stubGlobal('localStorage', { getItem: () => JSON.stringify({ dataDirectory: '/home/u/plans' }) });
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('the editor import step', () => {
  it('imports into the data folder, tells the counts, skipped kinds and warnings, and marks the show changed', async () => {
    const { context, markDirty, done } = run(
      importResult([], {
        fixtureCount: 12,
        layerCount: 2,
        skippedTypes: ['VideoScreen', 'Projector'],
        warnings: ['w1', 'w2'],
        notUsed: [{ name: 'Protocols', count: 12 }, { name: 'Gobo', count: 1 }]
      }),
      importedScene(10, 2)
    );
    expect(await done).toEqual({ built: true });
    const data = '/home/u/plans/KALVERIN_data';
    const folders = { gdtfOutputDir: `${data}/fixture library/gdtf-files`, mvrOutputDir: `${data}/shows/MVR`, modelsOutputDir: `${data}/3d files` };
    expect(importer.readMvrArchive).toHaveBeenCalledWith('/home/u/rig.mvr', folders);
    expect(importer.importMvr).toHaveBeenCalledWith(importer.readMvrArchive.mock.results[0].value, context.sceneManager, folders, 'Festival');
    expect(toasts.map(([variant, message]) => [variant, message])).toEqual([
      ['success', 'MVR imported — 12 fixtures, 2 layers'],
      ['info', 'Skipped unsupported node types: VideoScreen, Projector'],
      ['info', 'Kept for the MVR export, not shown: Protocols (12), Gobo'],
      ['info', 'w1'],
      ['info', 'w2'],
      ['info', '2 fixtures loaded with placeholder geometry — open Library to load GDTF models']
    ]);
    const { action } = toasts[5][2] as { action: { label: string; fn: () => void } };
    expect(action.label).toBe('Open Library');
    action.fn();
    expect(context.openLibrary).toHaveBeenCalled();
    expect(context.onImported).toHaveBeenCalled();
    expect(markDirty).toHaveBeenCalled();
  });

  it('lists the built show, marked changed, and lets it be drawn before it is uncovered and the messages told', async () => {
    let drawn = () => {};
    const frameDrawn = new Promise<void>((resolve) => (drawn = resolve));
    const { context, framesHeld, afterNextFrame, done } = run(importResult([], { fixtureCount: 2, layerCount: 1 }), importedScene(2, 0), frameDrawn);
    await vi.waitFor(() => expect(afterNextFrame).toHaveBeenCalled());
    expect([context.onImported.mock.calls.length, framesHeld]).toEqual([1, [true]]);
    expect([context.onBuilt.mock.calls.length, toasts]).toEqual([0, []]);
    drawn();
    expect(await done).toEqual({ built: true });
    expect(context.onBuilt).toHaveBeenCalled();
    expect(toasts.map(([, message]) => message)).toEqual(['MVR imported — 2 fixtures, 1 layers']);
  });

  it.each([
    ['every fixture has its model', 30, 0, []],
    ['one fixture lacks its model', 29, 1, ['1 fixture loaded with placeholder geometry — open Library to load GDTF models']],
    ['no fixture has its model', 0, 3, ['3 fixtures loaded with placeholder geometry — open Library to load GDTF models']]
  ])('counts in the placeholder toast only fixtures without their model: %s', async (_, loaded, missing, expected) => {
    const { done } = run(importResult([], { fixtureCount: loaded + missing, layerCount: 1 }), importedScene(loaded, missing));
    await done;
    expect(placeholderToasts().map(([, message]) => message)).toEqual(expected);
  });

  it.each([
    ['a failure answer', importResult([], { success: false, error: 'Failed to open MVR archive' }), 'Import failed: Failed to open MVR archive'],
    ['a failure answer without a text', importResult([], { success: false }), 'Import failed: unknown error'],
    ['a rejection', new Error('scene gone'), 'Import failed: scene gone']
  ])('reports %s and leaves the show as it was', async (_, result, message) => {
    const { context, markDirty, done } = run(result);
    expect(await done).toEqual({ built: false, failure: message });
    expect(context.onBuilt).not.toHaveBeenCalled();
    expect(toasts.map(([variant, text]) => [variant, text])).toEqual([['error', message]]);
    expect(markDirty).not.toHaveBeenCalled();
  });

  it('shows up to three warnings one by one, more as one summary', () => {
    expect(warningToasts(['a', 'b', 'c'])).toEqual(['a', 'b', 'c']);
    expect(warningToasts(['a', 'b', 'c', 'd'])).toEqual(['a … and 3 more deviations']);
  });
});
