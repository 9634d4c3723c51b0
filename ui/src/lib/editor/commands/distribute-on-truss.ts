import type { Matrix4, Object3D } from 'three';
import type { OnDirty, UndoableCommand } from './undoable-command';
import { heldRigging, restorePlace, setWorldPlace, type RiggingRecord, type Vector3Tuple } from '../scene-model';

// What the command needs of the rigging manager.
export interface TrussRigging {
  attach(object: Object3D, truss: Object3D, localPosition?: Vector3Tuple, localRotation?: Vector3Tuple): void;
  detach(object: Object3D): void;
}

interface Before {
  object: Object3D;
  world: Matrix4;
  rigging: RiggingRecord | undefined;
  target: Vector3Tuple;
}

// Attaches objects along a truss at given truss-local points, keeping their orientation
// relative to it; undo puts them back where they stood in the world (whatever parent the
// selection's temporary group has given back to them since), on their earlier truss when they had one.
export class DistributeOnTrussCommand implements UndoableCommand {
  readonly label = 'Distribute on truss';
  private readonly before: Before[];

  constructor(
    objects: Object3D[],
    private readonly truss: Object3D,
    targets: Vector3Tuple[],
    private readonly rigging: TrussRigging,
    private readonly onDirty: OnDirty
  ) {
    this.before = objects.map((object, i) => {
      object.updateWorldMatrix(true, false);
      return { object, world: object.matrixWorld.clone(), rigging: heldRigging(object), target: [...targets[i]] };
    });
  }

  execute(): void {
    for (const { object, target } of this.before) this.rigging.attach(object, this.truss, [...target]);
    this.onDirty(this.objects());
  }

  undo(): void {
    for (const { object, world, rigging } of this.before) {
      this.rigging.detach(object);
      restorePlace(object, rigging, () => setWorldPlace(object, world));
    }
    this.onDirty(this.objects());
  }

  private objects(): Object3D[] {
    return this.before.map(({ object }) => object);
  }
}
