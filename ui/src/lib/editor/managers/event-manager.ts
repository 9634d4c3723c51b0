import { CameraFollower } from './camera-follower';

// Pointer and key input of the 3D view.
export class EventManager extends CameraFollower {
  clickSuppressed = false;

  // The click that ends a gizmo drag must not change the selection.
  suppressNextClickEvent(): void {
    this.clickSuppressed = true;
  }
}
