// The 3D preview of one fixture type: its own scene, camera, lights and render loop.
import {
  AmbientLight,
  Box3,
  DirectionalLight,
  PerspectiveCamera,
  Scene,
  Vector3,
  WebGLRenderer,
  type Object3D
} from 'three';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';
import { GDTFBridgeService } from '$lib/services/gdtf-bridge';
import { disposeObject3D } from '../../scene-model';

export type PreviewSide = 'front' | 'top' | 'side';

export const THUMBNAIL_SIZE = 256;

// Where the camera stands for each side, at view distance d.
export function sidePosition(side: PreviewSide, d: number): [number, number, number] {
  if (side === 'front') return [0, 0, d];
  if (side === 'top') return [0, d, 0.001];
  return [d, 0, 0];
}

// The canvas drawn centred into a transparent square, scaled to fit; null for an empty canvas.
export function captureSquare(source: HTMLCanvasElement, size = THUMBNAIL_SIZE): string | null {
  const { width, height } = source;
  if (width === 0 || height === 0) return null;
  const square = document.createElement('canvas');
  square.width = size;
  square.height = size;
  const scale = Math.min(size / width, size / height);
  const [w, h] = [width * scale, height * scale];
  square.getContext('2d')?.drawImage(source, (size - w) / 2, (size - h) / 2, w, h);
  return square.toDataURL('image/png');
}

export class FixturePreview {
  private readonly scene = new Scene();
  private readonly renderer: WebGLRenderer;
  private readonly camera: PerspectiveCamera;
  private readonly controls: OrbitControls;
  private distance = 3;
  private frame = 0;
  private object: Object3D | null = null;

  constructor(private readonly canvas: HTMLCanvasElement) {
    this.scene.background = null;
    this.renderer = new WebGLRenderer({ canvas, antialias: true, alpha: true, preserveDrawingBuffer: true });
    this.renderer.setClearColor(0x000000, 0);
    this.renderer.setPixelRatio(window.devicePixelRatio);
    this.renderer.setSize(canvas.clientWidth, canvas.clientHeight, false);
    this.camera = new PerspectiveCamera(45, canvas.clientWidth / Math.max(1, canvas.clientHeight), 0.01, 100);
    this.camera.position.set(2, 2, 3);
    this.controls = new OrbitControls(this.camera, canvas);
    this.controls.enableDamping = true;
    this.scene.add(new AmbientLight(0xffffff, 1.5));
    const sun = new DirectionalLight(0xffffff, 2);
    sun.position.set(5, 10, 5);
    this.scene.add(sun);
  }

  // Loads the type's default model and frames it; throws with the text to show.
  async load(gdtfPath: string): Promise<void> {
    const loaded = await GDTFBridgeService.loadFixture(gdtfPath);
    if (!loaded) throw new Error('Failed to load fixture model');
    const object = loaded.sceneObject;
    GDTFBridgeService.configureLighting(object);
    const box = new Box3().setFromObject(object);
    const size = box.getSize(new Vector3());
    object.position.sub(box.getCenter(new Vector3()));
    this.distance = 2.5 * Math.max(size.x, size.y, size.z) || 3;
    const direction = this.camera.position.clone().normalize();
    this.camera.position.copy(direction.multiplyScalar(this.distance));
    this.camera.lookAt(0, 0, 0);
    this.object = object;
    this.scene.add(object);
  }

  start(): void {
    const tick = () => {
      this.controls.update();
      this.renderer.render(this.scene, this.camera);
      this.frame = requestAnimationFrame(tick);
    };
    this.frame = requestAnimationFrame(tick);
  }

  showSide(side: PreviewSide): void {
    this.camera.position.set(...sidePosition(side, this.distance));
    this.camera.lookAt(0, 0, 0);
    this.controls.target.set(0, 0, 0);
  }

  capture(): string | null {
    this.renderer.render(this.scene, this.camera);
    return captureSquare(this.canvas);
  }

  dispose(): void {
    cancelAnimationFrame(this.frame);
    this.controls.dispose();
    if (this.object) disposeObject3D(this.object);
    this.renderer.dispose();
  }
}
