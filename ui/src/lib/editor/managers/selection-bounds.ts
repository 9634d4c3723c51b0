import { Box3, Box3Helper, Color, Matrix4, Vector3, type Object3D } from 'three';
import { WorldFrames, disposeObject3D } from '../scene-model';

export const SELECTION_BOX_NAME = 'SelectionBoxHelper';
const SELECTION_COLOR = 0xff8800;

// An object's world box and the world matrix it was measured at.
interface MeasuredBox {
  box: Box3;
  matrix: Matrix4;
}

// The rotation and scale part of a world matrix (column-major).
const BASIS = [0, 1, 2, 4, 5, 6, 8, 9, 10];

const offset = new Vector3();

function sameBasis(a: Matrix4, b: Matrix4): boolean {
  for (const i of BASIS) if (a.elements[i] !== b.elements[i]) return false;
  return true;
}

// The one box drawn around the selection: the union of the objects' world boxes.
export class SelectionBounds {
  private helper: Box3Helper | null = null;
  // Boxes measured since the last full update: a drag moves most objects without turning them.
  private readonly measured = new Map<Object3D, MeasuredBox>();

  constructor(private readonly scene: Object3D) {}

  getHelper(): Box3Helper | null {
    return this.helper;
  }

  update(objects: Object3D[]): void {
    this.measured.clear();
    this.follow(objects);
  }

  // The same box after the objects moved: an object that was only shifted since it was
  // measured has its box shifted with it; any other is measured again.
  follow(objects: Object3D[]): void {
    const frames = new WorldFrames();
    const union = new Box3();
    for (const object of objects) {
      if (object.parent) frames.world(object.parent);
      object.updateWorldMatrix(false, false);
      union.union(this.boxOf(object));
    }
    this.show(union);
  }

  clear(): void {
    if (!this.helper) return;
    this.scene.remove(this.helper);
    disposeObject3D(this.helper);
    this.helper = null;
  }

  dispose(): void {
    this.clear();
    this.measured.clear();
  }

  // The object's world matrix is current.
  private boxOf(object: Object3D): Box3 {
    const now = object.matrixWorld;
    const known = this.measured.get(object);
    if (!known || !sameBasis(known.matrix, now)) {
      const fresh = { box: new Box3().expandByObject(object), matrix: now.clone() };
      this.measured.set(object, fresh);
      return fresh.box;
    }
    const [was, is] = [known.matrix.elements, now.elements];
    known.box.translate(offset.set(is[12] - was[12], is[13] - was[13], is[14] - was[14]));
    known.matrix.copy(now);
    return known.box;
  }

  private show(box: Box3): void {
    if (box.isEmpty()) {
      this.clear();
      return;
    }
    if (this.helper) {
      this.helper.box.copy(box);
      return;
    }
    this.helper = new Box3Helper(box, new Color(SELECTION_COLOR));
    this.helper.name = SELECTION_BOX_NAME;
    this.scene.add(this.helper);
  }
}
