import type { Camera } from 'three';
import { Manager } from './manager';

// A manager that works with the scene manager's active camera.
export class CameraFollower extends Manager {
  camera: Camera | null = null;

  setCamera(camera: Camera): void {
    this.camera = camera;
  }
}
