import { afterEach, describe, expect, it, vi } from 'vitest';
import { SceneManager } from '../core';
import { MVRFixture } from '../scene-model';
import { installFakeDom } from '../testing/fake-dom';
import { showChange } from '../managers/show-change';
import { EditorStatus, formatCameraPosition } from './editor-status.svelte';

afterEach(() => vi.unstubAllGlobals());

function followed() {
  const dom = installFakeDom();
  const sceneManager = new SceneManager({ canvas: dom.canvas, renderer: dom.renderer });
  const layer = sceneManager.createLayer('Main Layer');
  sceneManager.markClean();
  const status = new EditorStatus();
  const detach = status.attach(sceneManager);
  return { dom, sceneManager, layer, status, detach };
}

describe('editor status', () => {
  it.each([
    [{ x: 0, y: 0, z: 5 }, '(0.0, 0.0, 5.0)'],
    [{ x: -1.26, y: 2.04, z: 10 }, '(-1.3, 2.0, 10.0)']
  ])('writes the camera at %j as %s', (position, text) => {
    expect(formatCameraPosition(position)).toBe(text);
  });

  it('follows a change of the show: the count; a move counts nothing', () => {
    const { sceneManager, layer, status } = followed();
    expect(status.objectCount).toBe(1);

    sceneManager.add(new MVRFixture('Loose'));
    layer.add(new MVRFixture('Spot'));
    sceneManager.files.markDirty();
    expect(status.objectCount).toBe(2);

    const count = vi.spyOn(sceneManager, 'getSceneObjectCount');
    sceneManager.files.markDirty(showChange.moved([layer]));
    expect(count).not.toHaveBeenCalled();
  });

  it('follows the camera and stops following once detached', () => {
    const { sceneManager, status, detach } = followed();
    sceneManager.camera.position.set(1, 2, 3);
    sceneManager.viewport.controls.dispatchEvent({ type: 'change' });
    expect(status.cameraPosition).toBe('(1.0, 2.0, 3.0)');

    detach();
    sceneManager.camera.position.set(4, 5, 6);
    sceneManager.viewport.controls.dispatchEvent({ type: 'change' });
    sceneManager.add(new MVRFixture('Late'));
    sceneManager.files.markDirty();
    expect([status.cameraPosition, status.objectCount]).toEqual(['(1.0, 2.0, 3.0)', 1]);
  });
});
