import { Vector3 } from 'three';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SceneManager } from '../core';
import { MVRFixture } from '../scene-model';
import { notifications } from '$lib/services/notifications.svelte';
import { installFakeDom } from '../testing/fake-dom';
import { handleSceneKeyDown } from './scene-keys';

afterEach(() => vi.unstubAllGlobals());

function editorWithTwoFixtures() {
  const dom = installFakeDom();
  const sceneManager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
  const layer = sceneManager.createLayer('Main Layer');
  const spots = [new MVRFixture('Spot 1'), new MVRFixture('Spot 2')];
  layer.add(...spots);
  sceneManager.markClean();
  sceneManager.selection.selectMultiple(spots);
  const onMode = vi.fn();
  const press = (key: string, modifiers: Partial<KeyboardEvent> = {}) =>
    handleSceneKeyDown(
      { key, ctrlKey: false, metaKey: false, shiftKey: false, target: null, preventDefault: vi.fn(), ...modifiers } as never,
      sceneManager,
      onMode
    );
  return { sceneManager, layer, spots, press, onMode };
}

describe('scene keys', () => {
  it.each([
    ['r', 'rotate'],
    ['S', 'scale'],
    ['t', 'translate']
  ])('%s sets the gizmo mode %s', (key, mode) => {
    const { sceneManager, press, onMode } = editorWithTwoFixtures();
    press('r');
    press(key);
    expect(sceneManager.getTransformMode()).toBe(mode);
    expect(onMode).toHaveBeenLastCalledWith(mode);
  });

  it('Ctrl+R leaves the gizmo mode to the page', () => {
    const { sceneManager, press, onMode } = editorWithTwoFixtures();
    press('r', { ctrlKey: true });
    expect(sceneManager.getTransformMode()).toBe('translate');
    expect(onMode).not.toHaveBeenCalled();
  });

  it.each(['Delete', 'Backspace'])('%s removes the selection, marks the show and Ctrl+Z brings it back', (key) => {
    const { sceneManager, layer, spots, press } = editorWithTwoFixtures();
    press(key);
    expect(layer.children).toEqual([]);
    expect(sceneManager.getSelectedObjects()).toEqual([]);
    expect(sceneManager.hasUnsavedChanges()).toBe(true);
    press('z', { ctrlKey: true });
    expect(layer.children).toEqual(spots);
    press('z', { ctrlKey: true, shiftKey: true });
    expect(layer.children).toEqual([]);
  });

  it('Ctrl+Z after the removed objects\' layer was deleted brings them back into the active layer', () => {
    const { sceneManager, layer, spots, press } = editorWithTwoFixtures();
    const other = sceneManager.createLayer('Other');
    press('Delete');
    sceneManager.deleteLayer(layer.uuid);
    press('z', { ctrlKey: true });
    expect(other.children).toEqual(spots);
    expect(sceneManager.layerManager.getActiveLayer()).toBe(other);
  });

  it('Delete on the only layer deletes nothing and says why', () => {
    const { sceneManager, layer, press } = editorWithTwoFixtures();
    const info = vi.spyOn(notifications, 'info').mockImplementation(() => {});
    sceneManager.selection.selectObject(layer);
    press('Delete');
    expect([sceneManager.layersList, layer.children.length, info.mock.calls]).toEqual([[layer], 2, [['Cannot delete the last layer']]]);
  });

  it('Escape clears the selection and keeps the objects', () => {
    const { sceneManager, layer, press } = editorWithTwoFixtures();
    press('Escape');
    expect(sceneManager.getSelectedObjects()).toEqual([]);
    expect(layer.children).toHaveLength(2);
    expect(sceneManager.hasUnsavedChanges()).toBe(false);
  });

  it.each([
    ['d', [0.5, 0, 0.5]],
    ['ArrowRight', [0.5, 0, 0]],
    ['ArrowDown', [0, 0.5, 0]],
    ['ArrowUp', [0, 0, 0.5]]
  ])('Ctrl+%s copies the selection by %j and selects the copies', (key, offset) => {
    const { sceneManager, spots, press } = editorWithTwoFixtures();
    press(key, { ctrlKey: true });
    const copies = sceneManager.getSelectedObjects();
    expect(copies.map((copy) => copy.name)).toEqual(['Spot 1_copy', 'Spot 2_copy']);
    expect(copies[0].getWorldPosition(new Vector3()).sub(spots[0].getWorldPosition(new Vector3())).toArray()).toEqual(offset);
  });

  it('Ctrl+C then Ctrl+V pastes the copied objects on the ground under the pointer', () => {
    const { sceneManager, layer, spots, press } = editorWithTwoFixtures();
    press('c', { metaKey: true });
    sceneManager.clearSelection();
    press('v', { metaKey: true });
    const copies = sceneManager.getSelectedObjects();
    expect(copies.map((copy) => copy.name)).toEqual(['Spot 1_copy', 'Spot 2_copy']);
    const ground = sceneManager.getMouseWorldPosition();
    expect(copies[0].getWorldPosition(new Vector3()).x).toBeCloseTo(ground.x);
    expect(sceneManager.transform.getDisplayChildren(layer)).toHaveLength(4);
  });

  it('D, V and the arrow keys without Ctrl copy nothing', () => {
    const { sceneManager, press } = editorWithTwoFixtures();
    for (const key of ['d', 'v', 'ArrowUp']) press(key);
    expect(sceneManager.history.canUndo()).toBe(false);
  });
});
