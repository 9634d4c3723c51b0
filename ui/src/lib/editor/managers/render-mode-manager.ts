import type { Camera, Object3D, Scene, WebGLRenderer } from 'three';
import { applyModeToTree, readRenderMode } from '../render-modes/render-modes';
import type { RenderMode } from '../show-document/records/cameras';
import { SketchyEffect } from '../render-modes/sketchy-effect';
import { Manager } from './manager';

export interface SketchyPostEffect {
  render(): void;
  setSize(width: number, height: number): void;
  setCamera(camera: Camera): void;
  dispose(): void;
}

export interface RenderModeManagerOptions {
  scene: Scene;
  helpers: { isHelper(object: Object3D): boolean };
  getGizmoHelper: () => Object3D | null;
  renderer: WebGLRenderer;
  getActiveCamera: () => Camera;
  // Tests run without WebGL and give an effect of their own.
  createEffect?: (renderer: WebGLRenderer, scene: Scene, camera: Camera) => SketchyPostEffect;
}

// The render modes normal, wireframe, x-ray and sketchy; the sketchy mode owns its post effect.
export class RenderModeManager extends Manager {
  private mode: RenderMode = 'normal';
  private effect: SketchyPostEffect | null = null;

  constructor(private readonly options: RenderModeManagerOptions) {
    super();
  }

  get(): RenderMode {
    return this.mode;
  }

  // A value that is no known mode, such as one read from a file, is the normal mode.
  set(mode: RenderMode): void {
    this.mode = readRenderMode(mode);
    this.applyTo(this.options.scene);
    if (this.mode === 'sketchy') this.effect ??= this.buildEffect();
    else this.dropEffect();
  }

  // For objects added after the mode was chosen.
  applyTo(object: Object3D): void {
    applyModeToTree(object, this.mode, {
      isHelper: (node) => this.options.helpers.isHelper(node),
      gizmoHelper: this.options.getGizmoHelper()
    });
  }

  getActiveEffect(): SketchyPostEffect | null {
    return this.effect;
  }

  setActiveCamera(camera: Camera): void {
    this.effect?.setCamera(camera);
  }

  override dispose(): void {
    this.dropEffect();
    super.dispose();
  }

  private buildEffect(): SketchyPostEffect {
    const { renderer, scene, getActiveCamera, createEffect } = this.options;
    const create = createEffect ?? ((...args) => new SketchyEffect(...args));
    return create(renderer, scene, getActiveCamera());
  }

  private dropEffect(): void {
    this.effect?.dispose();
    this.effect = null;
  }
}
