import type { Object3D } from 'three';
import { MVRPosition } from '../scene-model';
import { Manager } from './manager';
import { showChange, type ShowChange } from './show-change';

type Positioned = Object3D & { mvrPosition?: string };

export interface AutoCreateResult {
  created: number;
  assigned: number;
}

// The show's positions: named hanging points directly under the scene, referred to by `mvrPosition`.
// Each edit of a position that is there tells `edited` what it changed.
export class PositionManager extends Manager {
  constructor(
    private readonly scene: Object3D,
    private readonly edited: (change: ShowChange) => void = () => {}
  ) {
    super();
  }

  getPositions(): Object3D[] {
    return this.scene.children.filter((child) => child.type === 'MVRPosition');
  }

  createPosition(name: string, uuid?: string): MVRPosition {
    const position = this.addPosition(name, uuid);
    this.edited(showChange.stored([position]));
    return position;
  }

  private addPosition(name: string, uuid?: string): MVRPosition {
    const position = new MVRPosition(name, uuid);
    this.scene.add(position);
    return position;
  }

  renamePosition(uuid: string, name: string): void {
    const position = this.findPosition(uuid);
    if (!position || position.name === name) return;
    position.name = name;
    this.edited(showChange.stored([position]));
  }

  getPositionName(uuid: string): string | undefined {
    return this.findPosition(uuid)?.name;
  }

  deletePosition(uuid: string): void {
    const position = this.findPosition(uuid);
    if (!position) return;
    const placed: Object3D[] = [];
    this.scene.traverse((node) => {
      if ((node as Positioned).mvrPosition !== uuid) return;
      (node as Positioned).mvrPosition = undefined;
      placed.push(node);
    });
    this.scene.remove(position);
    this.edited(showChange.stored([position, ...placed]));
  }

  // Every truss with a name is assigned the position of that name, created when missing.
  autoCreateFromTrusses(): AutoCreateResult {
    const trusses: Positioned[] = [];
    this.scene.traverse((node) => {
      if (node.type === 'MVRTruss') trusses.push(node as Positioned);
    });
    const byName = new Map(this.getPositions().map((position) => [position.name, position]));
    const changed: Object3D[] = [];
    let created = 0;
    let assigned = 0;
    for (const truss of trusses) {
      const name = truss.name.trim();
      if (!name) continue;
      let position = byName.get(name);
      if (!position) {
        position = this.addPosition(name);
        byName.set(name, position);
        changed.push(position);
        created += 1;
      }
      if (truss.mvrPosition !== position.uuid) changed.push(truss);
      truss.mvrPosition = position.uuid;
      assigned += 1;
    }
    if (changed.length > 0) this.edited(showChange.stored(changed));
    return { created, assigned };
  }

  private findPosition(uuid: string): Object3D | undefined {
    return this.getPositions().find((position) => position.uuid === uuid);
  }
}
