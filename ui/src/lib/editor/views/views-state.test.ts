import { afterEach, describe, expect, it, vi } from 'vitest';
import { SceneManager } from '../core/scene-manager';
import { installFakeDom } from '../testing/fake-dom';
import { createCameraActionsState } from './camera-actions.svelte';
import { createViewsState } from './views-state.svelte';

afterEach(() => vi.unstubAllGlobals());

function scene() {
  const dom = installFakeDom();
  return new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
}

describe('views state', () => {
  it('proposes the next view name and ignores a blank one', () => {
    const manager = scene();
    const state = createViewsState(() => manager);
    state.attach(manager);
    manager.saveView('A');
    manager.saveView('B');
    state.openSaveModal();
    expect([state.saveName, state.saveModalOpen]).toEqual(['View 3', true]);
    state.saveName = '   ';
    state.confirmSave();
    expect([manager.viewManager.getAll().length, state.saveModalOpen]).toEqual([2, true]);
    state.saveName = '  Top  ';
    state.confirmSave();
    expect(state.snapshots.map((view) => view.name)).toEqual(['A', 'B', 'Top']);
    expect([state.activeViewId, state.saveModalOpen]).toEqual([state.snapshots[2].id, false]);
  });

  it.each([
    ['rename', (s: ReturnType<typeof createViewsState>, id: string) => s.rename(id, ' New ')],
    ['remove', (s: ReturnType<typeof createViewsState>, id: string) => s.remove(id)]
  ])('%s marks the show changed and refreshes the copy', (_name, run) => {
    const manager = scene();
    const state = createViewsState(() => manager);
    state.attach(manager);
    const view = manager.saveView('Old');
    manager.markClean();
    run(state, view.id);
    expect(manager.hasUnsavedChanges()).toBe(true);
    expect(state.snapshots.map((entry) => entry.name)).toEqual(manager.viewManager.getAll().map((entry) => entry.name));
  });
});

describe('camera actions', () => {
  function actions(manager: SceneManager) {
    const page = { projection: 'perspective' as const as 'perspective' | 'orthographic', renderMode: 'normal' as string, changed: 0 };
    const cam = createCameraActionsState({
      getScene: () => manager,
      getProjection: () => page.projection,
      setProjection: (value) => (page.projection = value),
      getRenderMode: () => page.renderMode as never,
      setRenderMode: (value) => (page.renderMode = value)
    });
    // The presets' edits are told as the show's changes.
    manager.subscribeToChanges(() => (page.changed += 1));
    return { page, cam };
  }

  it('proposes the next camera name and saves under the trimmed name', () => {
    const manager = scene();
    for (const name of ['1', '2', '3', '4']) manager.saveCamera(name);
    const { page, cam } = actions(manager);
    cam.openSaveCameraModal();
    expect(cam.saveCameraName).toBe('Camera 5');
    cam.saveCameraName = ' Wide ';
    cam.confirmSaveCamera();
    expect(manager.camerasList.at(-1)?.name).toBe('Wide');
    expect([cam.saveCameraModalOpen, page.changed]).toEqual([false, 1]);
  });

  it('a recall takes the preset projection and render mode without marking the show changed', () => {
    const manager = scene();
    const { page, cam } = actions(manager);
    manager.setCameraProjection('orthographic');
    manager.setRenderMode('xray');
    const preset = manager.saveCamera('Ortho');
    manager.setCameraProjection('perspective');
    manager.setRenderMode('normal');
    manager.markClean();
    cam.recallCameraPreset(preset.id);
    expect([page.projection, page.renderMode]).toEqual(['orthographic', 'xray']);
    expect([manager.getCameraProjection(), manager.getRenderMode()]).toEqual(['orthographic', 'xray']);
    expect(manager.hasUnsavedChanges()).toBe(false);
  });

  it('the view lock flips and locks the orbit controls', () => {
    const manager = scene();
    const { cam } = actions(manager);
    cam.toggleViewLock(manager);
    expect([cam.viewLocked, manager.viewport.controls.enabled]).toEqual([true, false]);
    cam.toggleViewLock(manager);
    expect([cam.viewLocked, manager.viewport.controls.enabled]).toEqual([false, true]);
  });
});
