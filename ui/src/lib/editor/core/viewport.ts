import {
  ACESFilmicToneMapping,
  PerspectiveCamera,
  Plane,
  Raycaster,
  Vector2,
  Vector3,
  WebGLRenderer,
  type Camera,
  type Object3D,
  type Scene
} from 'three';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';
import type { PostEffect } from '../render-modes/post-effect';
import { noteFrameDrawn } from '$lib/services/load-marks';
import { EdgeSmoothing } from './edge-smoothing';

// What may switch orbiting off; the controls work only while no reason holds.
export type ControlsLock = 'gizmoDrag' | 'marquee' | 'viewLock' | 'ruler';

export interface ViewportOptions {
  canvas: HTMLCanvasElement;
  scene: Scene;
  getActiveCamera: () => Camera;
  // Before each frame.
  onBeforeRender: () => void;
  // Before each drawing of the scene (a frame, a view capture), with the drawing's camera.
  onBeforeDraw: (camera: Camera) => void;
  // The scene's children a drawing walks; the others stay out of it, drawn by those.
  drawnChildren: () => Object3D[];
  onAspectChange: (aspect: number) => void;
  getPostEffect: () => PostEffect | null;
  // A renderer made elsewhere (tests run without WebGL, and draw without edge smoothing);
  // else a WebGL renderer on the canvas.
  renderer?: WebGLRenderer;
}

const GROUND = new Plane(new Vector3(0, 1, 0), 0);
const RIGHT_BUTTON = 2;

// The right button belongs to the context menu: its press reaches neither the orbit controls
// nor the gizmo, which would capture the pointer and keep it while the menu is open.
function keepRightPressFromControls(event: PointerEvent): void {
  if (event.button === RIGHT_BUTTON) event.stopImmediatePropagation();
}

function createRenderer(canvas: HTMLCanvasElement): WebGLRenderer {
  // Edges are smoothed after drawing (see EdgeSmoothing), not by multisampling.
  return new WebGLRenderer({ canvas, antialias: false, preserveDrawingBuffer: true });
}

// Draws the scene on the canvas on demand: whatever changes the picture asks for a frame
// with `requestRender`, and a frame is drawn only when one was asked for. The orbit
// controls ask while the camera moves, damping included, until it settles.
export class Viewport {
  readonly camera: PerspectiveCamera;
  readonly renderer: WebGLRenderer;
  readonly controls: OrbitControls;
  readonly canvas: HTMLCanvasElement;
  readonly scene: Scene;
  animationFrameId: number | null = null;
  resizeSyncFrameId: number | null = null;
  readonly mouseNDC = new Vector2(0, 0);
  readonly resizeObserver: ResizeObserver;
  private readonly options: ViewportOptions;
  private readonly controlsLocks = new Set<ControlsLock>();
  private readonly smoothing: EdgeSmoothing | null;
  private running = false;
  // While something holds the frames (a show being built), a frame asked for waits until the
  // last hold is let go.
  private holds = 0;
  private frameHeld = false;
  // Who waits for the next frame drawn (how each settles), and how each stops waiting.
  private readonly drawnWaiters = new Map<() => void, () => void>();

  constructor(options: ViewportOptions) {
    this.options = options;
    this.canvas = options.canvas;
    this.scene = options.scene;
    const { clientWidth: width, clientHeight: height } = this.canvas;
    this.camera = new PerspectiveCamera(75, width > 0 && height > 0 ? width / height : 1, 0.1, 10000);
    this.camera.position.set(0, 2, 5);

    this.renderer = options.renderer ?? createRenderer(this.canvas);
    this.smoothing = options.renderer ? null : new EdgeSmoothing(this.renderer);
    this.renderer.setSize(width, height, false);
    this.renderer.setPixelRatio(window.devicePixelRatio);
    this.renderer.toneMapping = ACESFilmicToneMapping;
    this.renderer.toneMappingExposure = 1;

    this.canvas.addEventListener('pointerdown', keepRightPressFromControls, { capture: true });
    this.controls = new OrbitControls(this.camera, this.renderer.domElement);
    this.controls.enableDamping = true;
    this.controls.dampingFactor = 0.25;
    this.controls.mouseButtons.RIGHT = null;
    this.controls.addEventListener('change', this.requestRender);

    window.addEventListener('resize', this.resize);
    // A restored context holds nothing until it is drawn again.
    this.canvas.addEventListener('webglcontextrestored', this.requestRender);
    this.resizeObserver = new ResizeObserver(this.resize);
    this.resizeObserver.observe(this.canvas.parentElement ?? this.canvas);
  }

  start(): void {
    if (this.running) return;
    this.running = true;
    this.resize();
    this.resizeSyncFrameId = requestAnimationFrame(() => {
      this.resizeSyncFrameId = null;
      this.resize();
    });
    this.requestRender();
  }

  // One frame on the next display refresh; asking again before it is drawn changes nothing.
  readonly requestRender = (): void => {
    if (!this.running) return;
    if (this.holds > 0) this.frameHeld = true;
    else if (this.animationFrameId === null) this.animationFrameId = requestAnimationFrame(this.frame);
  };

  // No frame is drawn until the returned function is called, so that nothing half built is
  // drawn; a frame asked for meanwhile is drawn then.
  holdFrames(): () => void {
    this.holds += 1;
    let held = true;
    return () => {
      if (!held) return;
      held = false;
      this.holds -= 1;
      if (this.holds > 0 || !this.frameHeld) return;
      this.frameHeld = false;
      this.requestRender();
    };
  }

  // Settles once the next frame has been drawn, in a task of its own, so that work begun
  // then does not hold up the frame's display; at once while the page is hidden, which draws
  // no frames.
  // A viewport that is disposed never settles it.
  afterNextFrame(): Promise<void> {
    this.requestRender();
    return new Promise((resolve) => {
      const settle = () => {
        stopWaiting();
        setTimeout(resolve, 0);
      };
      const onVisibilityChange = () => {
        if (document.visibilityState === 'hidden') settle();
      };
      const stopWaiting = () => {
        this.drawnWaiters.delete(settle);
        document.removeEventListener('visibilitychange', onVisibilityChange);
      };
      if (document.visibilityState === 'hidden') return settle();
      document.addEventListener('visibilitychange', onVisibilityChange);
      this.drawnWaiters.set(settle, stopWaiting);
    });
  }

  setControlsEnabled(enabled: boolean, reason: ControlsLock): void {
    if (enabled) this.controlsLocks.delete(reason);
    else this.controlsLocks.add(reason);
    this.controls.enabled = this.controlsLocks.size === 0;
  }

  syncSize(): void {
    this.resize();
  }

  updateMouseNDC(vector: Vector2): void {
    this.mouseNDC.copy(vector);
  }

  // The ground point (y = 0) under the last pointer position, or the origin when the ray misses.
  getMouseWorldPosition(): Vector3 {
    const raycaster = new Raycaster();
    raycaster.setFromCamera(this.mouseNDC, this.options.getActiveCamera());
    return raycaster.ray.intersectPlane(GROUND, new Vector3()) ?? new Vector3();
  }

  dispose(): void {
    this.running = false;
    for (const stop of [...this.drawnWaiters.values()]) stop();
    if (this.animationFrameId !== null) cancelAnimationFrame(this.animationFrameId);
    if (this.resizeSyncFrameId !== null) cancelAnimationFrame(this.resizeSyncFrameId);
    this.animationFrameId = null;
    this.resizeSyncFrameId = null;
    this.resizeObserver.disconnect();
    window.removeEventListener('resize', this.resize);
    this.canvas.removeEventListener('webglcontextrestored', this.requestRender);
    this.canvas.removeEventListener('pointerdown', keepRightPressFromControls, { capture: true });
    this.controls.removeEventListener('change', this.requestRender);
    this.controls.dispose();
    this.smoothing?.dispose();
    this.renderer.dispose();
  }

  private readonly resize = (): void => {
    const parent = this.canvas.parentElement;
    const width = parent ? parent.clientWidth : window.innerWidth;
    const height = parent ? parent.clientHeight : window.innerHeight;
    if (width <= 0 || height <= 0) return;
    const aspect = width / height;
    this.camera.aspect = aspect;
    this.camera.updateProjectionMatrix();
    this.options.onAspectChange(aspect);
    this.renderer.setSize(width, height, false);
    this.options.getPostEffect()?.setSize(width, height);
    this.requestRender();
  };

  // The damping step in `onBeforeRender` asks for the next frame while the camera still moves.
  private readonly frame = (): void => {
    this.animationFrameId = null;
    if (this.holds > 0) {
      this.frameHeld = true;
      return;
    }
    this.options.onBeforeRender();
    this.draw(this.options.getActiveCamera());
    noteFrameDrawn();
    for (const drawn of [...this.drawnWaiters.keys()]) drawn();
  };

  // The scene as the camera sees it, edges smoothed; a post effect draws a frame of its own.
  // While it is drawn the scene holds only the children the drawing walks.
  draw(camera: Camera): void {
    this.options.onBeforeDraw(camera);
    const { scene } = this;
    const children = scene.children;
    scene.children = this.options.drawnChildren();
    try {
      const effect = this.options.getPostEffect();
      if (effect) effect.render();
      else if (this.smoothing) this.smoothing.render(scene, camera);
      else this.renderer.render(scene, camera);
    } finally {
      scene.children = children;
    }
  }
}
