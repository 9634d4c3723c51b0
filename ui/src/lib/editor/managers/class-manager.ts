import type { Object3D } from 'three';
import { Manager } from './manager';

// The show's classes: the class nodes directly under the scene.
export class ClassManager extends Manager {
  constructor(private readonly scene: Object3D) {
    super();
  }

  getClasses(): Object3D[] {
    return this.scene.children.filter((child) => child.type === 'MVRClass');
  }
}
