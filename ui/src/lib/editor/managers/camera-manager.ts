import { Box3, MathUtils, OrthographicCamera, Vector3, type Object3D, type PerspectiveCamera } from 'three';
import type { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';
import { Manager } from './manager';
import { newUuid, withOwnIds } from '../scene-model';
import { readRenderMode } from '../render-modes/render-modes';
import type { CameraPreset, Projection, RenderMode, XYZ } from '../show-document/records/cameras';
import { showChange, type ShowChange } from './show-change';

export type StandardView = 'front' | 'top' | 'side' | 'reset';

// The height the orthographic frustum frames at zoom 1, in metres.
const FRAME_HEIGHT = 10;

export function sanitizeZoom(zoom: unknown): number {
  return typeof zoom === 'number' && Number.isFinite(zoom) && zoom > 0 ? zoom : 1;
}

export const xyz = ({ x, y, z }: XYZ): XYZ => ({ x, y, z });

// A copy of the preset that shares none of its places, with a zoom that can be used.
const ownPreset = (preset: CameraPreset): CameraPreset => ({
  ...preset,
  position: xyz(preset.position),
  target: xyz(preset.target),
  zoom: sanitizeZoom(preset.zoom)
});

interface CameraSources {
  camera: PerspectiveCamera;
  controls: OrbitControls;
  // Told after every change of the view that the orbit controls may not see (zoom, projection).
  onChange?: () => void;
  // Hears of each edit of the presets, which the show stores.
  edited?: (change: ShowChange) => void;
}

// Pairs the viewport's perspective camera with an orthographic one and keeps the presets.
export class CameraManager extends Manager {
  readonly camera: PerspectiveCamera;
  readonly controls: OrbitControls;
  readonly orthographicCamera: OrthographicCamera;
  isOrthographic = false;
  savedCameras: CameraPreset[] = [];
  readonly defaultPosition = new Vector3(0, 2, 5);
  readonly defaultTarget = new Vector3(0, 0, 0);

  private readonly onChange: () => void;
  private readonly edited: (change: ShowChange) => void;

  constructor({ camera, controls, onChange = () => {}, edited = () => {} }: CameraSources) {
    super();
    this.camera = camera;
    this.controls = controls;
    this.onChange = onChange;
    this.edited = edited;
    this.orthographicCamera = new OrthographicCamera(-1, 1, 1, -1, -10000, 10000);
    this.resetOrthographicFrustum();
    this.orthographicCamera.position.copy(camera.position);
    this.orthographicCamera.lookAt(controls.target);
  }

  getActiveCamera(): PerspectiveCamera | OrthographicCamera {
    return this.isOrthographic ? this.orthographicCamera : this.camera;
  }

  getProjection(): Projection {
    return this.isOrthographic ? 'orthographic' : 'perspective';
  }

  // Switches cameras so that the height framed at the orbit target stays the same.
  setProjection(projection: Projection): void {
    if (projection === this.getProjection()) return;
    const target = this.controls.target.clone();
    const halfFov = Math.tan(MathUtils.degToRad(this.camera.fov) / 2);
    const ortho = this.orthographicCamera;
    if (projection === 'orthographic') {
      ortho.position.copy(this.camera.position);
      ortho.quaternion.copy(this.camera.quaternion);
      this.resetOrthographicFrustum();
      ortho.zoom = sanitizeZoom(FRAME_HEIGHT / (2 * halfFov * this.camera.position.distanceTo(target)));
      ortho.updateProjectionMatrix();
    } else {
      this.camera.quaternion.copy(ortho.quaternion);
      const distance = (ortho.top - ortho.bottom) / ortho.zoom / (2 * halfFov);
      const direction = ortho.position.clone().sub(target);
      if (direction.lengthSq() === 0) this.camera.position.copy(ortho.position);
      else this.camera.position.copy(target).addScaledVector(direction.normalize(), distance);
    }
    this.isOrthographic = projection === 'orthographic';
    this.driveActiveCamera(target);
  }

  updateOrthographicAspect(aspect: number): void {
    const ortho = this.orthographicCamera;
    const half = (ortho.top - ortho.bottom) / 2;
    ortho.left = -half * aspect;
    ortho.right = half * aspect;
    ortho.updateProjectionMatrix();
  }

  setView(view: StandardView, distance = 10): void {
    const camera = this.getActiveCamera();
    const target = this.controls.target;
    if (view === 'reset') {
      camera.position.copy(this.defaultPosition);
      target.copy(this.defaultTarget);
      camera.zoom = 1;
      camera.updateProjectionMatrix();
    } else {
      const offset = { front: [0, 0, distance], top: [0, distance, 0], side: [distance, 0, 0] }[view];
      camera.position.set(target.x + offset[0], target.y + offset[1], target.z + offset[2]);
    }
    camera.lookAt(target);
    this.settle();
  }

  // Keeps the viewing direction and stands back twice the selection's largest side.
  focusOn(objects: Object3D[]): void {
    if (objects.length === 0) return;
    const box = new Box3();
    for (const object of objects) box.expandByObject(object);
    if (box.isEmpty()) return;
    const centre = box.getCenter(new Vector3());
    const size = box.getSize(new Vector3());
    const largest = Math.max(size.x, size.y, size.z);
    const distance = largest <= 0.000001 ? 2 : 2 * largest;
    const camera = this.getActiveCamera();
    const direction = camera.position.clone().sub(centre);
    if (direction.lengthSq() < 1e-12) direction.set(0.7, 0.5, 0.7);
    camera.position.copy(centre).addScaledVector(direction.normalize(), distance);
    if (this.isOrthographic) {
      camera.zoom = sanitizeZoom(FRAME_HEIGHT / distance);
      camera.updateProjectionMatrix();
    }
    this.controls.target.copy(centre);
    this.settle();
  }

  getPosition(): Vector3 {
    return this.getActiveCamera().position.clone();
  }

  getTarget(): Vector3 {
    return this.controls.target.clone();
  }

  getZoom(): number {
    return this.getActiveCamera().zoom;
  }

  setPosition(position: XYZ): void {
    this.getActiveCamera().position.set(position.x, position.y, position.z);
    this.settle();
  }

  setTarget(target: XYZ): void {
    this.controls.target.set(target.x, target.y, target.z);
    this.getActiveCamera().lookAt(this.controls.target);
    this.settle();
  }

  setZoom(zoom: number): void {
    const camera = this.getActiveCamera();
    camera.zoom = zoom;
    camera.updateProjectionMatrix();
    this.settle();
  }

  restoreView(position: XYZ, target?: XYZ, zoom?: number, projection?: Projection): void {
    if (projection) {
      this.isOrthographic = projection === 'orthographic';
      this.controls.object = this.getActiveCamera();
      if (this.isOrthographic) this.resetOrthographicFrustum();
    }
    const camera = this.getActiveCamera();
    camera.position.set(position.x, position.y, position.z);
    if (target) {
      this.controls.target.set(target.x, target.y, target.z);
      camera.lookAt(this.controls.target);
    }
    if (zoom !== undefined) camera.zoom = sanitizeZoom(zoom);
    camera.updateProjectionMatrix();
    this.settle();
  }

  update(): void {
    this.controls.update();
  }

  saveCamera(name: string, projection: Projection, renderMode: RenderMode): CameraPreset {
    const preset: CameraPreset = { id: newUuid(), name, ...this.currentState(projection, renderMode) };
    this.savedCameras.push(preset);
    this.edited(showChange.records());
    return preset;
  }

  // Copies of the presets (a camera template's) under new ids, after those there are; answers
  // the list.
  importPresets(presets: CameraPreset[]): CameraPreset[] {
    if (presets.length === 0) return this.savedCameras;
    const copies = presets.map((preset) => ({ ...ownPreset(preset), renderMode: readRenderMode(preset.renderMode), id: newUuid() }));
    this.savedCameras.push(...copies);
    this.edited(showChange.records());
    return this.savedCameras;
  }

  recallCamera(id: string): CameraPreset | null {
    const preset = this.findPreset(id);
    if (!preset) return null;
    this.restoreView(preset.position, preset.target, sanitizeZoom(preset.zoom), preset.projection);
    return preset;
  }

  overwriteCamera(id: string, projection: Projection, renderMode: RenderMode): void {
    const preset = this.findPreset(id);
    if (!preset) return;
    Object.assign(preset, this.currentState(projection, renderMode));
    this.edited(showChange.records());
  }

  renameCamera(id: string, name: string): void {
    const preset = this.findPreset(id);
    if (!preset || preset.name === name) return;
    preset.name = name;
    this.edited(showChange.records());
  }

  deleteCamera(id: string): void {
    if (!this.findPreset(id)) return;
    this.savedCameras = this.savedCameras.filter((preset) => preset.id !== id);
    this.edited(showChange.records());
  }

  getCameras(): CameraPreset[] {
    return this.savedCameras;
  }

  // The presets a show was saved with: loading them is no edit.
  setCameras(presets: CameraPreset[]): void {
    this.savedCameras = withOwnIds(presets).map((preset) => ({ ...ownPreset(preset), renderMode: preset.renderMode ?? 'normal' }));
  }

  private findPreset(id: string): CameraPreset | undefined {
    return this.savedCameras.find((preset) => preset.id === id);
  }

  private currentState(projection: Projection, renderMode: RenderMode) {
    return {
      position: xyz(this.getPosition()),
      target: xyz(this.getTarget()),
      zoom: this.getZoom(),
      projection,
      renderMode
    };
  }

  private settle(): void {
    this.controls.update();
    this.onChange();
  }

  private resetOrthographicFrustum(): void {
    const ortho = this.orthographicCamera;
    const aspect = this.camera.aspect;
    ortho.left = (-FRAME_HEIGHT * aspect) / 2;
    ortho.right = (FRAME_HEIGHT * aspect) / 2;
    ortho.top = FRAME_HEIGHT / 2;
    ortho.bottom = -FRAME_HEIGHT / 2;
    ortho.updateProjectionMatrix();
  }

  private driveActiveCamera(target: Vector3): void {
    this.controls.object = this.getActiveCamera();
    this.controls.target.copy(target);
    this.settle();
  }
}
