import type { Camera, Object3D, Scene } from 'three';
import { SelectionBox } from 'three/examples/jsm/interactive/SelectionBox.js';
import { toDeviceCoordinates } from './device-coordinates';
import type { EventManager } from './event-manager';
import { Manager } from './manager';

// A Shift press becomes a box once it has moved further than this.
const BOX_START = 5;

const OVERLAY_STYLE: Record<string, string> = {
  position: 'absolute',
  border: '1px dashed #ff8800',
  background: 'rgba(255,136,0,0.08)',
  pointerEvents: 'none',
  display: 'none',
  zIndex: '100'
};

export interface MarqueeSelectionOptions {
  camera: Camera;
  scene: Scene;
  canvas: HTMLElement;
  events: EventManager;
  onSelect: (objects: Object3D[], additive: boolean) => void;
  onDraggingChanged: (dragging: boolean) => void;
  onClearSelection: () => void;
  resolveSelectableAt: (clientX: number, clientY: number) => Object3D | null;
}

// Shift with a left drag draws a selection box that adds the objects inside it; Shift
// with a click adds the object under the pointer.
export class MarqueeSelection extends Manager {
  readonly selectionBox: SelectionBox;
  readonly overlay: HTMLElement;
  shiftLatched = false;
  active = false;
  startedOnHit = false;
  private startClientX = 0;
  private startClientY = 0;
  private currentClientX = 0;
  private currentClientY = 0;

  private readonly scene: Scene;
  private readonly canvas: HTMLElement;
  private readonly events: EventManager;
  private readonly onSelect: (objects: Object3D[], additive: boolean) => void;
  private readonly onDraggingChanged: (dragging: boolean) => void;
  private readonly onClearSelection: () => void;
  private readonly resolveSelectableAt: (clientX: number, clientY: number) => Object3D | null;

  constructor({ camera, scene, canvas, events, onSelect, onDraggingChanged, onClearSelection, resolveSelectableAt }: MarqueeSelectionOptions) {
    super();
    this.scene = scene;
    this.canvas = canvas;
    this.events = events;
    this.onSelect = onSelect;
    this.onDraggingChanged = onDraggingChanged;
    this.onClearSelection = onClearSelection;
    this.resolveSelectableAt = resolveSelectableAt;
    this.selectionBox = new SelectionBox(camera, scene);
    this.overlay = document.createElement('div');
    Object.assign(this.overlay.style, OVERLAY_STYLE);
    const host = canvas.parentElement ?? document.body;
    host.appendChild(this.overlay);
    this.register(() => this.overlay.remove());
    this.listen(canvas, 'pointerdown', this.handlePointerDown, true);
    this.listen(canvas, 'pointermove', this.handlePointerMove);
    this.listen(window, 'pointerup', this.handlePointerUp);
  }

  get camera(): Camera {
    return this.selectionBox.camera;
  }

  setCamera(camera: Camera): void {
    this.selectionBox.camera = camera;
  }

  private listen(target: EventTarget, type: string, handler: (event: PointerEvent) => void, capture = false): void {
    const listener = handler as EventListener;
    target.addEventListener(type, listener, capture);
    this.register(() => target.removeEventListener(type, listener, capture));
  }

  private readonly handlePointerDown = (event: PointerEvent): void => {
    if (event.button !== 0 || !event.shiftKey) return;
    this.startedOnHit = this.events.hitTest(event.clientX, event.clientY);
    this.shiftLatched = true;
    this.active = false;
    this.startClientX = this.currentClientX = event.clientX;
    this.startClientY = this.currentClientY = event.clientY;
    this.onDraggingChanged(true);
  };

  private readonly handlePointerMove = (event: PointerEvent): void => {
    if (!this.shiftLatched || (event.buttons & 1) === 0) return;
    this.currentClientX = event.clientX;
    this.currentClientY = event.clientY;
    const travel = Math.hypot(this.currentClientX - this.startClientX, this.currentClientY - this.startClientY);
    if (!this.active && travel > BOX_START) {
      this.active = true;
      this.events.suspend();
    }
    if (this.active) this.drawOverlay();
  };

  private readonly handlePointerUp = (event: PointerEvent): void => {
    if (!this.shiftLatched) return;
    this.shiftLatched = false;
    this.onDraggingChanged(false);
    if (this.active) {
      this.active = false;
      this.overlay.style.display = 'none';
      this.events.resume();
      this.commit();
    } else {
      const picked = this.startedOnHit ? this.resolveSelectableAt(event.clientX, event.clientY) : null;
      if (picked) this.onSelect([picked], true);
      else this.onClearSelection();
    }
    this.events.suppressNextClickEvent();
  };

  private drawOverlay(): void {
    const rect = this.canvas.getBoundingClientRect();
    const left = Math.min(this.startClientX, this.currentClientX) - rect.left;
    const top = Math.min(this.startClientY, this.currentClientY) - rect.top;
    Object.assign(this.overlay.style, {
      display: 'block',
      left: `${left}px`,
      top: `${top}px`,
      width: `${Math.abs(this.currentClientX - this.startClientX)}px`,
      height: `${Math.abs(this.currentClientY - this.startClientY)}px`
    });
  }

  private commit(): void {
    const start = toDeviceCoordinates(this.canvas, this.startClientX, this.startClientY);
    const end = toDeviceCoordinates(this.canvas, this.currentClientX, this.currentClientY);
    this.selectionBox.startPoint.set(start.x, start.y, 0.5);
    this.selectionBox.endPoint.set(end.x, end.y, 0.5);
    const roots = new Set(this.events.getSelectables());
    const kept = new Set<Object3D>();
    for (const object of this.selectionBox.select()) {
      const top = this.events.getTopParent(object);
      if (roots.has(top) || roots.has(this.highestBelowScene(top))) kept.add(top);
    }
    this.onSelect([...kept], true);
  }

  private highestBelowScene(object: Object3D): Object3D {
    let current = object;
    while (current.parent && current.parent !== this.scene) current = current.parent;
    return current;
  }
}
