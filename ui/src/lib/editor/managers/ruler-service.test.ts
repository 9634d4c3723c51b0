import { afterEach, describe, expect, it, vi } from 'vitest';
import { SceneManager } from '../core/scene-manager';
import { loadShowDocument, serializeShow } from '../show-document';
import { stubEmptyStorage } from '../show-document/show-fixture.testing';
import { inputEvent, installFakeDom } from '../testing/fake-dom';

afterEach(() => vi.unstubAllGlobals());

function sceneManager() {
  const dom = installFakeDom(800, 600);
  const manager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
  return { dom, manager };
}

const spec = { distance: 5, majorTickSpacing: 0.5, minorTickSpacing: 0.1, axis: 'x', origin: 'left' } as const;

const measurementLayers = (manager: SceneManager) =>
  manager.layerManager.getLayers().filter((layer) => layer.name === 'measurement');

// A left click at a canvas point, as the browser delivers it to capture listeners.
const clickAt = (dom: ReturnType<typeof installFakeDom>, clientX: number, clientY: number) =>
  dom.canvas.dispatchEvent(inputEvent('pointerdown', { clientX, clientY }));

describe('ruler service', () => {
  it('creates a ruler from the form in a new measurement layer, undoably', () => {
    const { manager } = sceneManager();
    const ruler = manager.createRulerFromSpec(spec);
    const [layer] = measurementLayers(manager);
    expect(layer.userData.layerColor).toBe('#FFD700');
    expect(ruler.parent).toBe(layer);
    expect(ruler.name).toMatch(/^Ruler_\d+$/);
    expect(ruler.userData.kalverin).toMatchObject({ isRuler: true, length: 5, endPoint: [5, 0, 0], tickSpacing: 0.5 });
    expect(manager.history.undoStack.at(-1)!.label).toBe('Create ruler');
    expect(manager.settings.getRulerTickSpacing()).toBe(0.5);
    expect(manager.hasUnsavedChanges()).toBe(true);

    manager.markClean();
    manager.history.undo();
    expect(ruler.parent).toBeNull();
    expect(measurementLayers(manager)).toHaveLength(1);
    expect(manager.hasUnsavedChanges()).toBe(true);
    manager.history.redo();
    expect(ruler.parent).toBe(layer);

    manager.createRulerFromSpec(spec);
    expect(measurementLayers(manager)).toHaveLength(1);
  });

  it('takes two clicks on the ground with the spacing of the last form ruler', () => {
    const { dom, manager } = sceneManager();
    manager.settings.setRulerTickSpacing(2);
    manager.startRulerMode('xz');
    expect(manager.toolMode).toBe('ruler');
    expect(manager.events.suspended).toBe(true);
    expect(manager.viewport.controls.enabled).toBe(false);
    expect(dom.canvas.style.cursor).toBe('crosshair');
    clickAt(dom, 400, 300);
    clickAt(dom, 600, 300);

    const [layer] = measurementLayers(manager);
    const ruler = layer.children[0];
    const record = ruler.userData.kalverin;
    expect(Object.keys(record)).toEqual(['isRuler', 'plane', 'startPoint', 'endPoint', 'length', 'tickSpacing']);
    expect(record.tickSpacing).toBe(2);
    expect(record.length).toBeGreaterThan(0);
    expect(Math.round(record.length * 1000) / 1000).toBe(record.length);
    expect([manager.toolMode, manager.events.suspended, manager.viewport.controls.enabled, manager.rulerTool.isActive()]).toEqual([
      'normal',
      false,
      true,
      false
    ]);
  });

  it.each([
    ['Escape', (dom: ReturnType<typeof installFakeDom>) => dom.window.dispatchEvent(Object.assign(new Event('keydown'), { key: 'Escape' }))],
    ['a right click', (dom: ReturnType<typeof installFakeDom>) => dom.canvas.dispatchEvent(new Event('contextmenu'))]
  ])('cancels the two-click mode on %s after the first pick', (_name, cancel) => {
    const { dom, manager } = sceneManager();
    manager.startRulerMode('xz');
    clickAt(dom, 400, 300);
    cancel(dom);
    expect([manager.toolMode, manager.viewport.controls.enabled, manager.rulerTool.isActive()]).toEqual(['normal', true, false]);
    clickAt(dom, 500, 300);
    expect(measurementLayers(manager)).toHaveLength(0);
  });

  it('stops the mode without a ruler', () => {
    const { manager } = sceneManager();
    manager.startRulerMode('yz');
    manager.stopRulerMode();
    expect([manager.toolMode, manager.events.suspended, manager.rulerTool.isActive()]).toEqual(['normal', false, false]);
  });

  it('comes back from the show document with its drawing rebuilt from the record', async () => {
    const { manager } = sceneManager();
    const ruler = manager.createRulerFromSpec({ ...spec, origin: 'center', minorTickSpacing: null });
    const document = serializeShow(manager, { name: 'Show', created: '2026-01-01T00:00:00.000Z' });
    const records = document.objects.filter((record) => record.parentId === ruler.uuid);
    expect(records).toEqual([]);

    stubEmptyStorage();
    const { manager: reopened } = sceneManager();
    await loadShowDocument(reopened, document);
    const loaded = reopened.getObjectByProperty('uuid', ruler.uuid)!;
    expect(loaded.parent!.name).toBe('measurement');
    expect(loaded.userData.kalverin).toEqual(ruler.userData.kalverin);
    const labels = (node: typeof ruler) => node.children[0].children.filter((child) => child.name === 'RulerTickLabel').length;
    expect(labels(loaded)).toBe(labels(ruler));
    expect(labels(loaded)).toBe(11);
  });
});
