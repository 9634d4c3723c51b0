import { MathUtils, type Camera, type Object3D } from 'three';
import { TransformControls, type TransformControlsEventMap } from 'three/examples/jsm/controls/TransformControls.js';
import { showTree } from '../scene-model';
import { Manager } from './manager';
import { SelectionBounds } from './selection-bounds';
import { SelectionPivot } from './selection-pivot';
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

// The transform gizmo on the selection. One object carries the gizmo itself; several are
// moved through a pivot that hands every change to each of them under its own parent, so
// the show's tree is the same whatever is selected.
export class TransformManager extends Manager {
  readonly transformControls: TransformControls;
  readonly transformHelper: Object3D;
  readonly selectionBox: SelectionBounds;
  private readonly pivot = new SelectionPivot();
  private readonly options: TransformManagerOptions;
  private lastSingleAttachedUUID: string | null = null;
  private lastMultiAttachedUUIDs = new Set<string>();
  private isUpdating = false;
  // From a press on the gizmo's handles to the release.
  private dragging = false;
  private mode: TransformMode = 'translate';
  // The show's tree for every walk over it: selected objects stay under their own parents.
  readonly getTrueParent: (object: Object3D) => Object3D;
  readonly getDisplayChildren: (object: Object3D) => Object3D[];

  constructor(options: TransformManagerOptions) {
    super();
    this.options = options;
    const tree = showTree(options.scene);
    this.getTrueParent = tree.getTrueParent;
    this.getDisplayChildren = tree.getDisplayChildren;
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
    this.listen('mouseDown', () => this.startDrag());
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

  getTransformHelper(): Object3D {
    return this.transformHelper;
  }

  updateFromSelection(): void {
    const selected = this.options.selectionManager.getSelectedObjects();
    if (selected.length === 0) this.detach();
    else if (selected.length === 1) this.attachSingle(selected[0]);
    else this.attachMultiple(selected);
  }

  // After the selected objects moved or changed by any other road than the gizmo: the gizmo
  // and the box go where the objects are now. Nothing happens during a drag of the gizmo.
  followSelection(): void {
    if (this.dragging) return;
    const selected = this.options.selectionManager.getSelectedObjects();
    if (selected.length === 0) return;
    if (this.holdsPivot()) this.pivot.placeAt(selected);
    this.selectionBox.update(selected);
  }

  // The gizmo and the selection box out of the picture; the answer shows them as they were.
  hideAids(): () => void {
    const drawn = [this.transformHelper, this.selectionBox.getHelper()].filter((aid) => aid !== null);
    const shown = drawn.map((aid) => aid.visible);
    for (const aid of drawn) aid.visible = false;
    return () => drawn.forEach((aid, index) => (aid.visible = shown[index]));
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
    if (this.lastSingleAttachedUUID === object.uuid && this.transformControls.object === object) return;
    this.whileUpdating(() => {
      this.transformControls.detach();
      this.showGizmoOn(object, [object]);
      this.lastSingleAttachedUUID = object.uuid;
      this.lastMultiAttachedUUIDs = new Set();
    });
  }

  private attachMultiple(objects: Object3D[]): void {
    const known = this.lastMultiAttachedUUIDs;
    const same = objects.length === known.size && objects.every((object) => known.has(object.uuid));
    if (same && this.holdsPivot()) return;
    this.whileUpdating(() => {
      this.transformControls.detach();
      this.pivot.placeAt(objects);
      this.showGizmoOn(this.pivot.object, objects);
      this.lastSingleAttachedUUID = null;
      this.lastMultiAttachedUUIDs = new Set(objects.map((object) => object.uuid));
    });
  }

  private detach(): void {
    if (!this.transformControls.object) return;
    this.whileUpdating(() => {
      this.transformControls.detach();
      this.transformHelper.visible = false;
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

  private holdsPivot(): boolean {
    return this.transformControls.object === this.pivot.object;
  }

  private handleObjectChange(): void {
    if (this.isUpdating) return;
    const selected = this.options.selectionManager.getSelectedObjects();
    if (this.holdsPivot()) this.pivot.apply();
    this.selectionBox.follow(selected);
    this.options.onTransformChange(selected);
  }

  // The drag's steps start from where the objects are now; the bounds are measured afresh.
  private startDrag(): void {
    this.dragging = true;
    const selected = this.options.selectionManager.getSelectedObjects();
    if (this.holdsPivot()) this.pivot.begin(selected);
    this.selectionBox.update(selected);
  }

  // After a drag of a multiple selection the pivot goes back to the centre of the objects,
  // with no turn and unit scale.
  private settleDrag(): void {
    this.dragging = false;
    if (this.holdsPivot()) this.pivot.placeAt(this.options.selectionManager.getSelectedObjects());
  }
}
