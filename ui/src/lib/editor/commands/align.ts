import { Vector3, type Box3, type Object3D } from 'three';
import { heldRigging, restorePlace, setWorldPlace } from '../scene-model/place';
import type { RiggingRecord } from '../scene-model/records';
import type { OnDirty, UndoableCommand } from './undoable-command';
import { worldBox } from './world-box';

export type AlignAxis = 'x' | 'y' | 'z';
export type AlignReference = 'min' | 'center' | 'max';

function boxValue(box: Box3, axis: AlignAxis, reference: AlignReference): number {
  if (reference === 'min') return box.min[axis];
  if (reference === 'max') return box.max[axis];
  return (box.min[axis] + box.max[axis]) / 2;
}

// Lines objects up on one world axis against the edge or middle of their common box,
// fixed when the command is built. Each object moves along the world axis, whatever the
// turn of its layer. A multiple selection sits in the gizmo's temporary group while it is
// aligned, so undo puts each object back at its remembered world place, which holds under
// whichever parent the object has by then, and on the truss it hung on.
export class AlignCommand implements UndoableCommand {
  readonly label: string;
  private readonly target: number;
  private readonly places: { world: Vector3; rigging: RiggingRecord | undefined }[];

  constructor(
    private readonly objects: Object3D[],
    private readonly axis: AlignAxis,
    private readonly reference: AlignReference,
    private readonly onDirty: OnDirty
  ) {
    this.label = `Align ${reference} ${axis.toUpperCase()}`;
    this.places = objects.map((object) => ({ world: object.getWorldPosition(new Vector3()), rigging: heldRigging(object) }));
    this.target = boxValue(worldBox(objects), axis, reference);
  }

  execute(): void {
    for (const object of this.objects) {
      const world = object.getWorldPosition(new Vector3());
      world[this.axis] += this.target - boxValue(worldBox([object]), this.axis, this.reference);
      setWorldPlace(object, world);
    }
    this.onDirty(this.objects);
  }

  undo(): void {
    this.objects.forEach((object, i) => {
      const { world, rigging } = this.places[i];
      restorePlace(object, rigging, () => setWorldPlace(object, world));
    });
    this.onDirty(this.objects);
  }
}
