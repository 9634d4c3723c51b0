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

  // Showing a class shows all its objects, also those hidden by other means.
  setVisibility(uuid: string, visible: boolean): void {
    const mvrClass = this.getClasses().find((node) => node.uuid === uuid);
    if (!mvrClass) return;
    mvrClass.userData.classVisible = visible;
    this.scene.traverse((node) => {
      if ((node as { classing?: string }).classing === uuid) node.visible = visible;
    });
  }
}
