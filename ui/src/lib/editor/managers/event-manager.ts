import { Raycaster, Vector2, type Camera, type Intersection, type Object3D } from 'three';
import { isMVRObject } from '../scene-model';
import { toDeviceCoordinates } from './device-coordinates';
import { Manager } from './manager';

type Hits = Intersection[];

const isLayerNode = (node: Object3D): boolean => (node as { mvrType?: string }).mvrType === 'Layer';

export interface EventManagerOptions {
  canvas: HTMLCanvasElement;
  camera?: Camera | null;
  getCamera?: () => Camera;
  scene: Object3D;
  onPointerMove?: (pointer: Vector2, intersections: Hits) => void;
  onClick?: (intersections: Hits, event: MouseEvent) => void;
  onDoubleClick?: (intersections: Hits, event: MouseEvent) => void;
  onKeyDown?: (event: KeyboardEvent) => void;
  onKeyUp?: (event: KeyboardEvent) => void;
  shouldInterceptEvent?: (target: EventTarget | null) => boolean;
}

// A press and release further apart than this is an orbit or pan, not a click.
const CLICK_TRAVEL = 4;

// Routes pointer and key input of the 3D view: coalesced hover raycasts (none while a
// button is held), clicks told apart from drags, double clicks, and keys not aimed at
// editable fields.
export class EventManager extends Manager {
  readonly canvas: HTMLCanvasElement;
  readonly scene: Object3D;
  camera: Camera | null;
  readonly raycaster = new Raycaster();
  readonly pointer = new Vector2();
  readonly excludedObjects = new Set<Object3D>();
  readonly excludedNames: string[] = [];
  private readonly options: EventManagerOptions;
  private cachedSelectables: Object3D[] | null = null;
  // The scene's children the cache was built from.
  private cachedSelectablesChildren: Object3D[] = [];
  private pendingPointerEvent: PointerEvent | null = null;
  private rafScheduled = false;
  private frameId = 0;
  private lastIntersects: Hits = [];
  private lastPointerClientX = Number.NaN;
  private lastPointerClientY = Number.NaN;
  private pointerDownX = Number.NaN;
  private pointerDownY = Number.NaN;
  suspended = false;
  suppressNextClick = false;

  constructor(options: EventManagerOptions) {
    super();
    this.options = options;
    this.canvas = options.canvas;
    this.scene = options.scene;
    this.camera = options.camera ?? null;
    this.raycaster.params.Line.threshold = 0.1;
    this.listen(this.canvas, 'pointermove', this.handlePointerMove);
    this.listen(this.canvas, 'pointerdown', this.handlePointerDown);
    this.listen(this.canvas, 'click', this.handleClick);
    this.listen(this.canvas, 'dblclick', this.handleDoubleClick);
    this.listen(window, 'keydown', (event) => this.passKey(event as KeyboardEvent, options.onKeyDown));
    this.listen(window, 'keyup', (event) => this.passKey(event as KeyboardEvent, options.onKeyUp));
    this.register(() => this.dropPendingMove());
  }

  getSelectables(): Object3D[] {
    const children = this.scene.children;
    const cached = this.cachedSelectablesChildren;
    const fresh = cached.length === children.length && children.every((child, index) => child === cached[index]);
    if (this.cachedSelectables && fresh) return this.cachedSelectables;
    this.cachedSelectablesChildren = [...children];
    this.cachedSelectables = children.filter((child) => this.isRaycastRoot(child));
    return this.cachedSelectables;
  }

  excludeObject(object: Object3D): void {
    this.excludedObjects.add(object);
    this.invalidateSelectables();
  }

  excludeName(fragment: string): void {
    if (!this.excludedNames.includes(fragment)) this.excludedNames.push(fragment);
    this.invalidateSelectables();
  }

  intersectionsAt(clientX: number, clientY: number): Hits {
    this.raycaster.setFromCamera(toDeviceCoordinates(this.canvas, clientX, clientY), this.activeCamera());
    return this.raycaster.intersectObjects(this.getSelectables(), true);
  }

  hitTest(clientX: number, clientY: number): boolean {
    return this.intersectionsAt(clientX, clientY).length > 0;
  }

  setCamera(camera: Camera): void {
    this.camera = camera;
  }

  // The object sitting directly in a layer or in the scene; an object cut off from the
  // scene stops the walk where its parent is missing.
  getTopParent(object: Object3D): Object3D {
    let current = object;
    while (current.parent && current.parent !== this.scene && !isLayerNode(current.parent)) {
      current = current.parent;
    }
    return current;
  }

  suspend(): void {
    this.suspended = true;
    this.dropPendingMove();
  }

  resume(): void {
    this.suspended = false;
  }

  suppressNextClickEvent(): void {
    this.suppressNextClick = true;
  }

  override dispose(): void {
    super.dispose();
    this.excludedObjects.clear();
    this.excludedNames.length = 0;
    this.invalidateSelectables();
  }

  private listen(target: EventTarget, type: string, handler: (event: Event) => void): void {
    target.addEventListener(type, handler);
    this.register(() => target.removeEventListener(type, handler));
  }

  private isRaycastRoot(child: Object3D): boolean {
    if (this.excludedObjects.has(child)) return false;
    return isMVRObject(child) || !this.excludedNames.some((fragment) => child.name.includes(fragment));
  }

  private invalidateSelectables(): void {
    this.cachedSelectables = null;
    this.cachedSelectablesChildren = [];
  }

  private activeCamera(): Camera {
    const camera = this.options.getCamera?.() ?? this.camera;
    if (!camera) throw new Error('The event router has no camera');
    return camera;
  }

  private readonly handlePointerMove = (event: Event): void => {
    if (this.suspended) return;
    this.pendingPointerEvent = event as PointerEvent;
    if (this.rafScheduled) return;
    this.rafScheduled = true;
    this.frameId = requestAnimationFrame(this.processPointerMove);
  };

  private readonly processPointerMove = (): void => {
    this.rafScheduled = false;
    const event = this.pendingPointerEvent;
    this.pendingPointerEvent = null;
    if (!event || this.suspended) return;
    toDeviceCoordinates(this.canvas, event.clientX, event.clientY, this.pointer);
    // A move with a button held is an orbit, a pan or a drag: nothing hovers, and the
    // click that may end it casts afresh.
    const dragging = event.buttons !== 0;
    this.lastIntersects = dragging ? [] : this.intersectionsAt(event.clientX, event.clientY);
    this.lastPointerClientX = dragging ? Number.NaN : event.clientX;
    this.lastPointerClientY = dragging ? Number.NaN : event.clientY;
    this.options.onPointerMove?.(this.pointer, this.lastIntersects);
  };

  private dropPendingMove(): void {
    this.pendingPointerEvent = null;
    if (this.rafScheduled) cancelAnimationFrame(this.frameId);
    this.rafScheduled = false;
  }

  private readonly handlePointerDown = (event: Event): void => {
    const { clientX, clientY } = event as PointerEvent;
    this.pointerDownX = clientX;
    this.pointerDownY = clientY;
  };

  private readonly handleClick = (event: Event): void => {
    if (this.suspended) return;
    if (this.suppressNextClick) {
      this.suppressNextClick = false;
      return;
    }
    const click = event as MouseEvent;
    const travel = Math.hypot(click.clientX - this.pointerDownX, click.clientY - this.pointerDownY);
    if (travel > CLICK_TRAVEL) return;
    this.options.onClick?.(this.intersectionsOf(click), click);
  };

  private readonly handleDoubleClick = (event: Event): void => {
    if (this.suspended) return;
    const click = event as MouseEvent;
    this.options.onDoubleClick?.(this.intersectionsOf(click), click);
  };

  // The last hover's hits when the click is where that hover was (minus objects removed
  // since), else a fresh raycast.
  private intersectionsOf(click: MouseEvent): Hits {
    if (click.clientX !== this.lastPointerClientX || click.clientY !== this.lastPointerClientY) {
      return this.intersectionsAt(click.clientX, click.clientY);
    }
    return this.lastIntersects.filter((hit) => this.isInScene(hit.object));
  }

  private isInScene(object: Object3D): boolean {
    let current: Object3D | null = object;
    while (current && current !== this.scene) current = current.parent;
    return current === this.scene;
  }

  private passKey(event: KeyboardEvent, handler: ((event: KeyboardEvent) => void) | undefined): void {
    const intercept = this.options.shouldInterceptEvent?.(event.target) ?? true;
    if (intercept) handler?.(event);
  }
}
