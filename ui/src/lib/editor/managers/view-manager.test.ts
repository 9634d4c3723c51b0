import { afterEach, describe, expect, it, vi } from 'vitest';
import { SceneManager } from '../core/scene-manager';
import { MVRClass, MVRFixture } from '../scene-model';
import type { LabelConfig } from '../show-document/records/labels';
import { installFakeDom } from '../testing/fake-dom';

afterEach(() => vi.unstubAllGlobals());

function scene() {
  const dom = installFakeDom();
  const manager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
  const layer = manager.createLayer('Stage');
  const mvrClass = new MVRClass();
  mvrClass.name = 'Wash';
  manager.add(mvrClass);
  manager.markClean();
  return { manager, views: manager.viewManager, layer, mvrClass };
}

describe('view manager', () => {
  it('captures the camera, layers, classes and labels and makes the view active', () => {
    const { manager, views, layer, mvrClass } = scene();
    layer.userData.locked = true;
    mvrClass.userData.classVisible = false;
    manager.cameraManager.restoreView({ x: 1, y: 2, z: 3 }, { x: 0, y: 1, z: 0 }, 2, 'orthographic');
    manager.setRenderMode('wireframe');
    const view = manager.saveView('Stage');
    expect(views.getAll()).toEqual([view]);
    expect(manager.activeViewId).toBe(view.id);
    expect(manager.hasUnsavedChanges()).toBe(true);
    expect(view.camera).toMatchObject({ name: 'Stage', position: { x: 1, y: 2, z: 3 }, target: { x: 0, y: 1, z: 0 }, zoom: 2, projection: 'orthographic', renderMode: 'wireframe' });
    expect(view.camera.id).not.toBe(view.id);
    expect(view.layers).toEqual([{ uuid: layer.uuid, name: 'Stage', visible: true, locked: true }]);
    expect(view.classes).toEqual([{ uuid: mvrClass.uuid, name: 'Wash', classVisible: false }]);
    expect(view.labels).not.toBe(manager.labelManager.getConfig());
  });

  it('recalls a view: camera, render mode, layers matched by name, classes with their objects', () => {
    const { manager, views, layer, mvrClass } = scene();
    const fixture = new MVRFixture();
    fixture.classing = mvrClass.uuid;
    manager.add(fixture);
    const view = views.capture('Look');
    view.layers[0].visible = false;
    view.layers[0].locked = true;
    view.classes[0].classVisible = false;
    delete (view.camera as { renderMode?: string }).renderMode;
    manager.setRenderMode('xray');
    manager.remove(layer);
    const again = manager.createLayer('Stage');
    views.setActiveViewId(null);
    manager.recallView(view.id);
    expect([again.visible, again.userData.locked]).toEqual([false, true]);
    expect([mvrClass.userData.classVisible, fixture.visible]).toEqual([false, false]);
    expect(manager.getRenderMode()).toBe('normal');
    expect(manager.activeViewId).toBe(view.id);
  });

  it('ignores a view without camera state', () => {
    const { views } = scene();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const view = views.buildView('Broken');
    const layerState = view.layers[0];
    layerState.visible = false;
    views.applyView({ ...view, camera: { ...view.camera, target: undefined as never } });
    expect(warn).toHaveBeenCalledWith('ViewManager: ignoring malformed view (missing camera state)', expect.anything());
    warn.mockRestore();
  });

  it('overwrites a view in place under its id, name and creation time with a new camera id', () => {
    const { views } = scene();
    const first = views.capture('A');
    const second = views.capture('B');
    views.setActiveViewId(second.id);
    views.overwrite(first.id);
    const rewritten = views.getAll()[0];
    expect([rewritten.id, rewritten.name, rewritten.createdAt]).toEqual([first.id, 'A', first.createdAt]);
    expect(rewritten.camera.id).not.toBe(first.camera.id);
    expect(views.getActiveViewId()).toBe(first.id);
  });

  it('copies a preset into a view under the old camera id and name', () => {
    const { views } = scene();
    const view = views.capture('Stage');
    const old = view.camera;
    const preset = { id: 'p', name: 'Wide', position: { x: 9, y: 9, z: 9 }, target: { x: 1, y: 1, z: 1 }, zoom: 3, projection: 'orthographic', renderMode: 'sketchy' } as const;
    views.applyCamera(view.id, preset);
    expect(view.camera).toEqual({ ...preset, id: old.id, name: 'Stage' });
    expect(view.camera.position).not.toBe(preset.position);
  });

  it('deleting the active view leaves none active; unknown ids change nothing', () => {
    const { views } = scene();
    const view = views.capture('A');
    views.rename('missing', 'X');
    views.delete('missing');
    expect(views.getAll()).toHaveLength(1);
    views.delete(view.id);
    expect([views.getAll(), views.getActiveViewId()]).toEqual([[], null]);
  });

  it('setting labels of the active view sets the live labels too', () => {
    const { manager, views } = scene();
    const inactive = views.capture('A');
    const active = views.capture('B');
    const labels = { enabled: true, slots: [] };
    manager.setViewLabels(inactive.id, labels);
    expect(manager.labelManager.getConfig().enabled).toBe(false);
    manager.setViewLabels(active.id, labels);
    expect(manager.labelManager.getConfig().enabled).toBe(true);
    expect(views.getAll()[0].labels).toEqual(labels);
  });

  it('restoring the last view state notifies without marking the show changed', () => {
    const { manager, views } = scene();
    const snapshot = views.captureSnapshot();
    const listener = vi.fn();
    manager.subscribeToChanges(listener);
    manager.recallLastViewState(snapshot);
    expect(listener).toHaveBeenCalled();
    expect(manager.hasUnsavedChanges()).toBe(false);
    expect(views.getAll()).toEqual([]);
  });

  const names: LabelConfig = { enabled: true, slots: [{ position: 'top', columns: [{ id: 'mvrName', color: '#ffffff' }] }] };

  // A show with a labelled fixture, a camera preset, the views "Other" and "Active" (active)
  // holding the labels shown and "Named" labelling names; nothing unsaved, the labels drawn.
  function labelledShow() {
    const show = scene();
    const { manager, views, layer } = show;
    const fixture = new MVRFixture('Spot');
    layer.add(fixture);
    manager.cameraManager.setCameras([{ id: 'cam', name: 'Wide', position: { x: 1, y: 1, z: 1 }, target: { x: 0, y: 0, z: 0 }, zoom: 1, projection: 'perspective', renderMode: 'normal' }]);
    const named = views.capture('Named');
    named.labels = names;
    const other = views.capture('Other');
    const active = views.capture('Active');
    manager.refreshLabels();
    manager.markClean();
    const told = vi.fn();
    manager.subscribeToChanges(told);
    const wholeShow = vi.spyOn(manager.labelManager, 'updateFixtures');
    return { ...show, fixture, named, other, active, told, wholeShow };
  }

  // Each case: the edit, whether it marks the show unsaved, and whether it labels the whole
  // show anew (its label setup changed).
  it.each<[string, (show: ReturnType<typeof labelledShow>) => unknown, boolean, boolean]>([
    ['labels turned on', ({ manager }) => manager.toggleLabels(), true, true],
    ['the active view given labels', ({ manager, active }) => manager.setViewLabels(active.id, names), true, true],
    ['another view given labels', ({ manager, other }) => manager.setViewLabels(other.id, names), true, false],
    ['a view that is not there given labels', ({ manager }) => manager.setViewLabels('gone', names), true, false],
    ['a view recalled with the labels shown', ({ manager, other }) => manager.recallView(other.id), true, false],
    ['a view recalled with other labels', ({ manager, named }) => manager.recallView(named.id), true, true],
    ['the last view state put back', ({ manager, views }) => manager.recallLastViewState({ ...views.captureSnapshot(), labels: names }), false, true],
    ['a view saved', ({ manager }) => manager.saveView('New'), true, false],
    ['a view overwritten', ({ manager, other }) => manager.overwriteView(other.id), true, false],
    ['a view renamed', ({ views, other }) => views.rename(other.id, 'Wide'), true, false],
    ['a view deleted', ({ views, other }) => views.delete(other.id), true, false],
    ['a camera copied into a view', ({ manager, views, other }) => views.applyCamera(other.id, manager.camerasList[0]), true, false],
    ['a layer of a view hidden', ({ views, other, layer }) => views.setLayerVisibility(other.id, layer.uuid, false), true, false],
    ['a camera saved', ({ manager }) => manager.saveCamera('Front'), true, false],
    ['a camera overwritten', ({ manager }) => manager.overwriteCamera('cam'), true, false],
    ['a camera renamed', ({ manager }) => manager.cameraManager.renameCamera('cam', 'Side'), true, false],
    ['a camera deleted', ({ manager }) => manager.cameraManager.deleteCamera('cam'), true, false],
    ['cameras imported', ({ manager }) => manager.importCameraPresets([...manager.camerasList]), true, false],
    ['a camera recalled', ({ manager }) => manager.recallCamera('cam'), false, false]
  ])('%s is told as one change', (_name, edit, dirty, relabelsAll) => {
    const show = labelledShow();
    edit(show);
    const told = show.told.mock.calls.length;
    expect([show.manager.hasUnsavedChanges(), told <= 1, show.wholeShow.mock.calls.length > 0]).toEqual([dirty, true, relabelsAll]);
    expect(told).toBe(dirty || relabelsAll ? 1 : 0);
  });

  it('a recalled view shows its labels on the objects, and the view recalled after it its own', () => {
    const { manager, fixture, named, active } = labelledShow();
    manager.recallView(named.id);
    expect(manager.labelManager.labelsOf(fixture)).toEqual([[{ text: 'Spot', color: '#ffffff' }]]);
    manager.recallView(active.id);
    expect(manager.labelManager.labelsOf(fixture)).toEqual([]);
  });
});
