import { FramebufferTexture, LinearFilter, ShaderMaterial, Vector2, type WebGLRenderer } from 'three';
import { FullScreenQuad } from 'three/examples/jsm/postprocessing/Pass.js';
import { FXAAShader } from 'three/examples/jsm/shaders/FXAAShader.js';

// Thin lines such as the grid's keep their brightness: only a quarter of FXAA's sub-pixel blending.
const fragmentShader = FXAAShader.fragmentShader.replace('_SubpixelBlending = 1.0', '_SubpixelBlending = 0.25');

// Smooths the edges of the frame just drawn on the canvas: the frame is copied as drawn
// (tone mapped and in display colours) and drawn back through FXAA. A multisampled canvas
// would do the same, but software renderers keep the binned triangles of every
// multisampled frame, which costs gigabytes on an arena rig.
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
  private frame: FramebufferTexture | null = null;

  constructor(private readonly renderer: WebGLRenderer) {}

  apply(): void {
    const { x: width, y: height } = this.renderer.getDrawingBufferSize(this.size);
    if (width <= 0 || height <= 0) return;
    const frame = this.frameOfSize(width, height);
    this.renderer.copyFramebufferToTexture(frame);
    this.material.uniforms.tDiffuse.value = frame;
    (this.material.uniforms.resolution.value as Vector2).set(1 / width, 1 / height);
    this.quad.render(this.renderer);
  }

  dispose(): void {
    this.frame?.dispose();
    this.quad.dispose();
    this.material.dispose();
  }

  private frameOfSize(width: number, height: number): FramebufferTexture {
    const current = this.frame;
    if (current && current.image.width === width && current.image.height === height) return current;
    current?.dispose();
    const frame = new FramebufferTexture(width, height);
    // FXAA samples between texels.
    frame.minFilter = LinearFilter;
    frame.magFilter = LinearFilter;
    this.frame = frame;
    return frame;
  }
}
