import type { Object3D } from 'three';
import { MVRPosition } from '../scene-model';
import { Manager } from './manager';

type Positioned = Object3D & { mvrPosition?: string };

export interface AutoCreateResult {
  created: number;
  assigned: number;
}

// The show's positions: named hanging points directly under the scene, referred to by `mvrPosition`.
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

  renamePosition(uuid: string, name: string): void {
    const position = this.findPosition(uuid);
    if (position) position.name = name;
  }

  getPositionName(uuid: string): string | undefined {
    return this.findPosition(uuid)?.name;
  }

  deletePosition(uuid: string): void {
    const position = this.findPosition(uuid);
    if (!position) return;
    this.scene.traverse((node) => {
      if ((node as Positioned).mvrPosition === uuid) (node as Positioned).mvrPosition = undefined;
    });
    this.scene.remove(position);
  }

  // Every truss with a name is assigned the position of that name, created when missing.
  autoCreateFromTrusses(): AutoCreateResult {
    const trusses: Positioned[] = [];
    this.scene.traverse((node) => {
      if (node.type === 'MVRTruss') trusses.push(node as Positioned);
    });
    const byName = new Map(this.getPositions().map((position) => [position.name, position]));
    let created = 0;
    let assigned = 0;
    for (const truss of trusses) {
      const name = truss.name.trim();
      if (!name) continue;
      let position = byName.get(name);
      if (!position) {
        position = this.createPosition(name);
        byName.set(name, position);
        created += 1;
      }
      truss.mvrPosition = position.uuid;
      assigned += 1;
    }
    return { created, assigned };
  }

  private findPosition(uuid: string): Object3D | undefined {
    return this.getPositions().find((position) => position.uuid === uuid);
  }
}
