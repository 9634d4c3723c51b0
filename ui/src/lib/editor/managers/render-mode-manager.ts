import type { Camera, Object3D } from 'three';
import type { RenderMode } from '../core/camera-manager';
import type { PostEffect } from '../core/viewport';
import { Manager } from './manager';

// The render modes: normal, wireframe, x-ray and sketchy.
export class RenderModeManager extends Manager {
  private mode: RenderMode = 'normal';
  private activeEffect: PostEffect | null = null;
  private camera: Camera | null = null;

  get(): RenderMode {
    return this.mode;
  }

  set(mode: RenderMode): void {
    this.mode = mode;
  }

  // The current mode on the meshes of a new object; the normal mode changes nothing.
  applyTo(_object: Object3D): void {}

  getActiveEffect(): PostEffect | null {
    return this.activeEffect;
  }

  setActiveCamera(camera: Camera): void {
    this.camera = camera;
  }
}
