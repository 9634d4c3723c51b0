import { Box3, Box3Helper, Color, type Object3D } from 'three';
import { disposeObject3D } from '../scene-model';

export const SELECTION_BOX_NAME = 'SelectionBoxHelper';
const SELECTION_COLOR = 0xff8800;

// The one box drawn around the selection: the union of the objects' world boxes.
export class SelectionBounds {
  private helper: Box3Helper | null = null;

  constructor(private readonly scene: Object3D) {}

  getHelper(): Box3Helper | null {
    return this.helper;
  }

  update(objects: Object3D[]): void {
    this.clear();
    const box = new Box3();
    for (const object of objects) box.expandByObject(object);
    if (box.isEmpty()) return;
    this.helper = new Box3Helper(box, new Color(SELECTION_COLOR));
    this.helper.name = SELECTION_BOX_NAME;
    this.scene.add(this.helper);
  }

  clear(): void {
    if (!this.helper) return;
    this.scene.remove(this.helper);
    disposeObject3D(this.helper);
    this.helper = null;
  }

  dispose(): void {
    this.clear();
  }
}
