import type { WebGLRenderer } from 'three';
import { onTestFinished } from 'vitest';
import { SceneManager, type SceneManagerConfig } from '../core/scene-manager';
import { MVRLayer } from '../scene-model';

// A scene manager on a canvas of the test DOM, drawing nothing; disposed when the test ends.
export function domSceneManager(config: Omit<SceneManagerConfig, 'canvas' | 'renderer'> = {}): SceneManager {
  const canvas = document.createElement('canvas');
  const holder = document.createElement('div');
  holder.append(canvas);
  document.body.append(holder);
  const renderer = {
    domElement: canvas,
    setSize() {},
    setPixelRatio() {},
    render() {},
    dispose() {},
    toneMapping: 0,
    toneMappingExposure: 1
  } as unknown as WebGLRenderer;
  const manager = new SceneManager({ ...config, canvas, renderer });
  onTestFinished(() => {
    manager.dispose();
    holder.remove();
  });
  return manager;
}

// A show with one active layer holding the given objects.
export function domShow(...objects: import('three').Object3D[]): { sceneManager: SceneManager; layer: MVRLayer } {
  const sceneManager = domSceneManager();
  const layer = sceneManager.createLayer('Main Layer') as MVRLayer;
  if (objects.length > 0) layer.add(...objects);
  sceneManager.markClean();
  return { sceneManager, layer };
}
