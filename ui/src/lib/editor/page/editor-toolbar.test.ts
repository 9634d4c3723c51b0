import { BoxGeometry, Mesh, MeshBasicMaterial } from 'three';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { exportOpenShow } from '$lib/services/mvr-export/editor-export';
import { notifications } from '$lib/services/notifications.svelte';
import { memoryStorage } from '$lib/services/test-support';
import { installShellDouble } from '$lib/shell/testing';
import { SceneManager } from '../core';
import { MVRSceneObject } from '../scene-model';
import { installFakeDom } from '../testing/fake-dom';
import { buildToolbarGroups } from '../toolbar/toolbar-groups';
import { editorToolbarHandlers, type EditorToolbarDeps } from './editor-toolbar';

afterEach(() => {
  vi.unstubAllGlobals();
  for (const toast of [...notifications.toasts]) notifications.dismiss(toast.id);
});

function page(overrides: Partial<EditorToolbarDeps> = {}) {
  const dom = installFakeDom();
  const sceneManager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
  const layer = sceneManager.createLayer('Main Layer');
  const deps: EditorToolbarDeps = {
    sceneManager: () => sceneManager,
    mirrorPivot: 'extremity',
    save: vi.fn(),
    saveAs: vi.fn(),
    exit: vi.fn(),
    exportMvr: vi.fn(async () => []),
    toggleDrawer: vi.fn(),
    setTransformMode: vi.fn(),
    openArrayModal: vi.fn(),
    setMirrorPivot: vi.fn(),
    openShortcutHelp: vi.fn(),
    ...overrides
  };
  const click = (groupId: string, actionId: string) =>
    buildToolbarGroups(editorToolbarHandlers(deps))
      .find((group) => group.id === groupId)!
      .actions.find((action) => action.id === actionId)!
      .onClick();
  return { sceneManager, layer, deps, click };
}

function box(x: number): MVRSceneObject {
  const object = new MVRSceneObject('Box');
  object.add(new Mesh(new BoxGeometry(), new MeshBasicMaterial()));
  object.position.x = x;
  return object;
}

describe('editor toolbar', () => {
  it('tells the user to select something when a mirror finds nothing', () => {
    const { click } = page();
    click('mirror-actions', 'mirror-x+');
    expect(notifications.toasts.at(-1)).toMatchObject({ variant: 'info', message: 'Select objects to mirror first' });
  });

  it('mirrors the selection with the current pivot, without a toast', () => {
    const { sceneManager, layer, click } = page({ mirrorPivot: 'center' });
    const objects = [box(0), box(4)];
    layer.add(...objects);
    sceneManager.selection.selectMultiple(objects);
    click('mirror-actions', 'mirror-x+');
    expect(sceneManager.history.undoStack.at(-1)?.label).toBe('Mirror (2 copies)');
    expect(notifications.toasts).toHaveLength(0);
  });

  it.each([
    ['extremity', 'center'],
    ['center', 'extremity']
  ] as const)('switches the pivot from %s to %s', (from, to) => {
    const { deps, click } = page({ mirrorPivot: from });
    click('mirror-actions', 'mirror-pivot');
    expect(deps.setMirrorPivot).toHaveBeenCalledWith(to);
  });

  it.each([
    ['a written file', () => ({ success: true, filePath: '/d/shows/Rig.mvr', missingGdtf: ['spot.gdtf'], error: null }), ['success: MVR exported: Rig.mvr', 'info: Missing assets — exported without: spot.gdtf']],
    ['a refused export', () => ({ success: false, filePath: null, missingGdtf: [], error: 'Failed to write MVR archive' }), ['error: Export failed: Failed to write MVR archive']]
  ])('tells how the export of the show went after Export MVR: %s', async (_, answer, told) => {
    vi.stubGlobal('localStorage', memoryStorage({ kalverin_settings: JSON.stringify({ dataDirectory: '/home/u/data' }) }));
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const shell = installShellDouble({ commands: { export_mvr: answer }, dialogs: { save: '/d/shows/Rig.mvr' } });
    try {
      const { sceneManager, click } = page({ exportMvr: () => exportOpenShow(sceneManager, { name: 'Rig' }) });
      click('file-actions', 'export-mvr');
      await vi.waitFor(() => expect(notifications.toasts.map((toast) => `${toast.variant}: ${toast.message}`)).toEqual(told));
    } finally {
      shell.uninstall();
      vi.restoreAllMocks();
    }
  });

  it('aligns through the scene manager, opens the array dialog and toggles the technical file', () => {
    const { sceneManager, layer, deps, click } = page();
    const objects = [box(0), box(4)];
    layer.add(...objects);
    sceneManager.selection.selectMultiple(objects);
    click('align-actions', 'align-x-max');
    expect(sceneManager.history.undoStack.at(-1)?.label).toBe('Align max X');
    click('array-actions', 'array-arc');
    expect(deps.openArrayModal).toHaveBeenCalledWith('arc');
    click('file-actions', 'open-technical-file');
    expect(deps.toggleDrawer).toHaveBeenCalledWith('technical-file');
  });
});
