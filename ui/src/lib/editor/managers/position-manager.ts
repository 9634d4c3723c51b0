import type { Object3D } from 'three';
import { MVRPosition } from '../scene-model';
import { Manager } from './manager';

// The show's positions: the position nodes directly under the scene.
export class PositionManager extends Manager {
  constructor(private readonly scene: Object3D) {
    super();
  }

  getPositions(): Object3D[] {
    return this.scene.children.filter((child) => child.type === 'MVRPosition');
  }

  createPosition(name: string, uuid?: string): MVRPosition {
    const position = new MVRPosition(name, uuid);
    this.scene.add(position);
    return position;
  }
}
