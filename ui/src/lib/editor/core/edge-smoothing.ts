import { LinearFilter, SRGBColorSpace, ShaderMaterial, Vector2, WebGLRenderTarget, type Camera, type Object3D, type WebGLRenderer } from 'three';
import { FullScreenQuad } from 'three/examples/jsm/postprocessing/Pass.js';
import { FXAAShader } from 'three/examples/jsm/shaders/FXAAShader.js';

// Thin lines such as the grid's keep their brightness: only a quarter of FXAA's sub-pixel blending.
const fragmentShader = FXAAShader.fragmentShader.replace('_SubpixelBlending = 1.0', '_SubpixelBlending = 0.25');

// Draws a frame with its edges smoothed: the scene is drawn into a frame of the canvas's size
// and drawn from there onto the canvas through FXAA. three.js tone maps and writes display
// colours only into the canvas and into frames marked as an XR device's; marked so, with 8 bits
// a channel, the frame holds what the canvas would, blended alike, and nothing is copied.
// A multisampled canvas would smooth the edges too, but software renderers keep the binned
// triangles of every multisampled frame, which costs gigabytes on an arena rig.
export class EdgeSmoothing {
  private readonly material = new ShaderMaterial({
    name: FXAAShader.name,
    uniforms: {
      tDiffuse: { value: null },
      resolution: { value: new Vector2() }
    },
    vertexShader: FXAAShader.vertexShader,
    fragmentShader,
    depthTest: false,
    depthWrite: false
  });
  private readonly quad = new FullScreenQuad(this.material);
  private readonly size = new Vector2();
  private frame: WebGLRenderTarget | null = null;

  constructor(private readonly renderer: WebGLRenderer) {}

  render(scene: Object3D, camera: Camera): void {
    const { renderer } = this;
    const { x: width, y: height } = renderer.getDrawingBufferSize(this.size);
    if (width <= 0 || height <= 0) return;
    const frame = this.frameOfSize(width, height);
    const previous = renderer.getRenderTarget();
    renderer.setRenderTarget(frame);
    try {
      renderer.render(scene, camera);
    } finally {
      renderer.setRenderTarget(previous);
    }
    this.material.uniforms.tDiffuse.value = frame.texture;
    (this.material.uniforms.resolution.value as Vector2).set(1 / width, 1 / height);
    this.quad.render(renderer);
  }

  dispose(): void {
    this.frame?.dispose();
    this.quad.dispose();
    this.material.dispose();
  }

  private frameOfSize(width: number, height: number): WebGLRenderTarget {
    const current = this.frame;
    if (current && current.width === width && current.height === height) return current;
    current?.dispose();
    // FXAA samples between texels.
    const frame = new WebGLRenderTarget(width, height, { minFilter: LinearFilter, magFilter: LinearFilter, generateMipmaps: false, colorSpace: SRGBColorSpace });
    frame.texture.internalFormat = 'RGBA8';
    (frame as WebGLRenderTarget & { isXRRenderTarget: boolean }).isXRRenderTarget = true;
    this.frame = frame;
    return frame;
  }
}
