import { MathUtils, Matrix4, type Camera, type Object3D } from 'three';
import { TransformControls, type TransformControlsEventMap } from 'three/examples/jsm/controls/TransformControls.js';
import { TrueParentView } from '../scene-model';
import { Manager } from './manager';
import { SelectionBounds } from './selection-bounds';
import type { SelectionManager } from './selection-manager';

export type TransformMode = 'translate' | 'rotate' | 'scale';

export interface TransformManagerOptions {
  camera: Camera;
  canvas: HTMLElement;
  scene: Object3D;
  selectionManager: SelectionManager;
  onTransformChange: (objects: Object3D[]) => void;
  onDraggingChanged: (dragging: boolean) => void;
  // The drawn gizmo changed: hover, mode, attachment or a drag step.
  onGizmoChange?: () => void;
}

const TRANSLATION_SNAP = 0.1;
const ROTATION_SNAP = MathUtils.degToRad(15);
const SCALE_SNAP = 0.1;
// Named so that the helper test skips the drawn gizmo like every other editor helper.
const GIZMO_NAME = 'TransformHelper';

// The transform gizmo on the selection. A multiple selection is moved as one temporary
// group; the true-parent view hides that group from every walk over the show's tree.
export class TransformManager extends Manager {
  readonly transformControls: TransformControls;
  readonly transformHelper: Object3D;
  readonly selectionBox: SelectionBounds;
  private readonly view: TrueParentView;
  private readonly options: TransformManagerOptions;
  private lastSingleAttachedUUID: string | null = null;
  private lastMultiAttachedUUIDs = new Set<string>();
  private isUpdating = false;
  private mode: TransformMode = 'translate';
  // The attached object's matrix when the current drag began.
  private dragStart: Matrix4 | null = null;

  constructor(options: TransformManagerOptions) {
    super();
    this.options = options;
    this.view = new TrueParentView(options.scene);
    this.selectionBox = new SelectionBounds(options.scene);
    const controls = new TransformControls(options.camera, options.canvas);
    controls.setMode(this.mode);
    controls.setSpace('world');
    controls.setTranslationSnap(TRANSLATION_SNAP);
    controls.setRotationSnap(ROTATION_SNAP);
    controls.setScaleSnap(SCALE_SNAP);
    this.transformControls = controls;
    this.transformHelper = controls.getHelper();
    this.transformHelper.name = GIZMO_NAME;
    this.transformHelper.visible = false;
    options.scene.add(this.transformHelper);
    this.listen('dragging-changed', (event) => options.onDraggingChanged(Boolean(event.value)));
    this.listen('objectChange', () => this.handleObjectChange());
    this.listen('mouseDown', () => this.captureDragStart());
    this.listen('mouseUp', () => this.settleDrag());
    this.listen('change', () => options.onGizmoChange?.());
  }

  get camera(): Camera {
    return this.transformControls.camera;
  }

  setCamera(camera: Camera): void {
    this.transformControls.camera = camera;
  }

  setMode(mode: TransformMode): void {
    this.mode = mode;
    this.transformControls.setMode(mode);
  }

  getMode(): TransformMode {
    return this.mode;
  }

  getTransformGroup(): Object3D | null {
    return this.view.transformGroup;
  }

  getTransformHelper(): Object3D {
    return this.transformHelper;
  }

  getTrueParent = (object: Object3D): Object3D => this.view.getTrueParent(object);

  getDisplayChildren = (object: Object3D): Object3D[] => this.view.getDisplayChildren(object);

  forgetTransformGroupParents(objects: Object3D[]): void {
    this.view.forgetTransformGroupParents(objects);
  }

  updateFromSelection(): void {
    const selected = this.options.selectionManager.getSelectedObjects();
    if (selected.length === 0) this.detach();
    else if (selected.length === 1) this.attachSingle(selected[0]);
    else this.attachMultiple(selected);
  }

  resyncAfterExternalReparent(): void {
    this.forgetAttachment();
    this.updateFromSelection();
  }

  override dispose(): void {
    this.detach();
    this.options.scene.remove(this.transformHelper);
    this.transformControls.dispose();
    this.selectionBox.dispose();
    super.dispose();
  }

  private listen<K extends keyof TransformControlsEventMap>(type: K, handler: (event: TransformControlsEventMap[K]) => void): void {
    this.transformControls.addEventListener(type, handler);
    this.register(() => this.transformControls.removeEventListener(type, handler));
  }

  private attachSingle(object: Object3D): void {
    if (this.lastSingleAttachedUUID === object.uuid && !this.view.transformGroup) return;
    this.whileUpdating(() => {
      this.view.release();
      this.transformControls.detach();
      this.showGizmoOn(object, [object]);
      this.lastSingleAttachedUUID = object.uuid;
      this.lastMultiAttachedUUIDs = new Set();
    });
  }

  private attachMultiple(objects: Object3D[]): void {
    const group = this.view.transformGroup;
    const known = this.lastMultiAttachedUUIDs;
    const same = objects.length === known.size && objects.every((object) => known.has(object.uuid));
    if (group && same && group.children.length === objects.length) return;
    this.whileUpdating(() => this.regroup(objects));
  }

  private regroup(objects: Object3D[]): void {
    this.transformControls.detach();
    this.view.release();
    this.showGizmoOn(this.view.gather(objects), objects);
    this.lastSingleAttachedUUID = null;
    this.lastMultiAttachedUUIDs = new Set(objects.map((object) => object.uuid));
  }

  private detach(): void {
    if (!this.transformControls.object && !this.view.transformGroup) return;
    this.whileUpdating(() => {
      this.transformControls.detach();
      this.transformHelper.name = GIZMO_NAME;
    this.transformHelper.visible = false;
      this.view.release();
      this.selectionBox.clear();
      this.forgetAttachment();
    });
  }

  private showGizmoOn(target: Object3D, objects: Object3D[]): void {
    this.transformControls.attach(target);
    this.transformHelper.visible = true;
    this.selectionBox.update(objects);
  }

  private forgetAttachment(): void {
    this.lastSingleAttachedUUID = null;
    this.lastMultiAttachedUUIDs = new Set();
  }

  private whileUpdating(step: () => void): void {
    this.isUpdating = true;
    try {
      step();
    } finally {
      this.isUpdating = false;
    }
  }

  private handleObjectChange(): void {
    if (this.isUpdating) return;
    const selected = this.options.selectionManager.getSelectedObjects();
    this.selectionBox.update(selected);
    this.options.onTransformChange(selected);
  }

  private captureDragStart(): void {
    const target = this.transformControls.object;
    this.dragStart = target ? target.matrix.clone() : null;
  }

  // A drag that moved a multiple selection is carried into the members' own transforms:
  // the group is built afresh around them, with no rotation and unit scale.
  private settleDrag(): void {
    const group = this.view.transformGroup;
    const start = this.dragStart;
    this.dragStart = null;
    if (!group || !start || this.transformControls.object !== group) return;
    group.updateMatrix();
    if (group.matrix.equals(start)) return;
    const members = this.options.selectionManager.getSelectedObjects();
    this.whileUpdating(() => this.regroup(members));
  }
}
