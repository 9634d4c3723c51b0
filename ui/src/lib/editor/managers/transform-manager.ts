import type { Object3D } from 'three';
import { TrueParentView } from '../scene-model';
import { CameraFollower } from './camera-follower';

// The transform gizmo, and the view of the show's tree through its multi-selection group.
export class TransformManager extends CameraFollower {
  private readonly view: TrueParentView;

  constructor(scene: Object3D) {
    super();
    this.view = new TrueParentView(scene);
  }

  getTransformGroup(): Object3D | null {
    return this.view.transformGroup;
  }

  getTrueParent = (object: Object3D): Object3D => this.view.getTrueParent(object);

  getDisplayChildren = (object: Object3D): Object3D[] => this.view.getDisplayChildren(object);

  forgetTransformGroupParents(objects: Object3D[]): void {
    this.view.forgetTransformGroupParents(objects);
  }
}
