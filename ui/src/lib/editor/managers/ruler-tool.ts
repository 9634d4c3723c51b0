import { Plane, Raycaster, Vector2, Vector3, type Camera } from 'three';
import type { RulerPlane } from '$lib/services/rulers';
import { Manager } from './manager';

export type RulerComplete = (start: Vector3, end: Vector3, planeName: RulerPlane) => void;

const PICK_PLANES: Record<RulerPlane, Vector3> = {
  xz: new Vector3(0, 1, 0),
  xy: new Vector3(0, 0, 1),
  yz: new Vector3(1, 0, 0)
};

// Two clicks on a plane through the origin: the first is the start, the second the end.
// Escape or a right click cancels.
export class RulerTool extends Manager {
  active = false;
  plane: Plane | null = null;
  planeName: RulerPlane | null = null;
  pointA: Vector3 | null = null;
  camera: Camera | null = null;
  canvas: HTMLCanvasElement | null = null;
  onComplete: RulerComplete | null = null;
  onCancel: (() => void) | null = null;
  readonly raycaster = new Raycaster();
  readonly pointerHandler = (event: PointerEvent): void => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    this.handlePoint(event);
  };
  readonly contextMenuHandler = (event: Event): void => {
    event.preventDefault();
    this.cancel();
  };
  readonly keyHandler = (event: KeyboardEvent): void => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    this.cancel();
  };

  activate(
    planeName: RulerPlane,
    camera: Camera,
    canvas: HTMLCanvasElement,
    onComplete: RulerComplete,
    onCancel?: () => void
  ): void {
    if (this.active) this.deactivate();
    this.planeName = planeName;
    this.plane = new Plane(PICK_PLANES[planeName] ?? PICK_PLANES.xz, 0);
    this.camera = camera;
    this.canvas = canvas;
    this.onComplete = onComplete;
    this.onCancel = onCancel ?? null;
    this.pointA = null;
    this.active = true;
    canvas.style.cursor = 'crosshair';
    canvas.addEventListener('pointerdown', this.pointerHandler as EventListener, true);
    canvas.addEventListener('contextmenu', this.contextMenuHandler);
    window.addEventListener('keydown', this.keyHandler as EventListener);
  }

  isActive(): boolean {
    return this.active;
  }

  handlePoint(event: { clientX: number; clientY: number }): void {
    if (!this.active || !this.canvas || !this.camera || !this.plane) return;
    const rect = this.canvas.getBoundingClientRect();
    const ndc = new Vector2(
      ((event.clientX - rect.left) / rect.width) * 2 - 1,
      -((event.clientY - rect.top) / rect.height) * 2 + 1
    );
    this.raycaster.setFromCamera(ndc, this.camera);
    const hit = this.raycaster.ray.intersectPlane(this.plane, new Vector3());
    if (!hit) return;
    if (!this.pointA) {
      this.pointA = hit;
      return;
    }
    const [start, planeName, onComplete] = [this.pointA, this.planeName!, this.onComplete];
    this.deactivate();
    onComplete?.(start, hit, planeName);
  }

  cancel(): void {
    if (!this.active) return;
    const onCancel = this.onCancel;
    this.deactivate();
    onCancel?.();
  }

  deactivate(): void {
    const canvas = this.canvas;
    if (canvas) {
      canvas.style.cursor = '';
      canvas.removeEventListener('pointerdown', this.pointerHandler as EventListener, true);
      canvas.removeEventListener('contextmenu', this.contextMenuHandler);
    }
    if (this.active) window.removeEventListener('keydown', this.keyHandler as EventListener);
    this.active = false;
    this.pointA = null;
    this.plane = null;
    this.planeName = null;
    this.camera = null;
    this.canvas = null;
    this.onComplete = null;
    this.onCancel = null;
  }

  override dispose(): void {
    this.deactivate();
    super.dispose();
  }
}
