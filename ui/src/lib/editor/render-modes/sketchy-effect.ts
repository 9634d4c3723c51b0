import { Vector2, type Camera, type Scene, type WebGLRenderer } from 'three';
import { EffectComposer } from 'three/examples/jsm/postprocessing/EffectComposer.js';
import { RenderPass } from 'three/examples/jsm/postprocessing/RenderPass.js';
import { ShaderPass } from 'three/examples/jsm/postprocessing/ShaderPass.js';
import type { PostEffect } from './post-effect';
import { SketchyEdgeShader } from './sketchy-edge-shader';

// The sketchy mode's frame: the scene rendered once, then only its contours drawn to the screen.
export class SketchyEffect implements PostEffect {
  private readonly composer: EffectComposer;
  private readonly renderPass: RenderPass;
  private readonly edgePass: ShaderPass;

  constructor(
    private readonly renderer: WebGLRenderer,
    scene: Scene,
    camera: Camera
  ) {
    this.composer = new EffectComposer(renderer);
    this.renderPass = new RenderPass(scene, camera);
    this.edgePass = new ShaderPass(SketchyEdgeShader);
    this.composer.addPass(this.renderPass);
    this.composer.addPass(this.edgePass);
    const size = renderer.getSize(new Vector2());
    this.setSize(size.x, size.y);
  }

  setCamera(camera: Camera): void {
    this.renderPass.camera = camera;
  }

  // In CSS pixels; the shader works in device pixels.
  setSize(width: number, height: number): void {
    const ratio = this.renderer.getPixelRatio();
    this.composer.setPixelRatio(ratio);
    this.composer.setSize(width, height);
    (this.edgePass.uniforms.resolution.value as Vector2).set(width * ratio, height * ratio);
  }

  render(): void {
    this.composer.render();
  }

  dispose(): void {
    this.edgePass.dispose();
    this.renderPass.dispose();
    this.composer.dispose();
  }
}
