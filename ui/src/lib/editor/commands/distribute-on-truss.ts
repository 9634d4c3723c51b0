import type { Matrix4, Object3D } from 'three';
import type { UndoableCommand } from './undoable-command';
import { setWorldPose, type RiggingRecord, type Vector3Tuple } from '../scene-model';

// What the command needs of the rigging manager.
export interface TrussRigging {
  attach(object: Object3D, truss: Object3D, localPosition?: Vector3Tuple, localRotation?: Vector3Tuple): void;
  detach(object: Object3D): void;
}

type Riggable = Object3D & { rigging?: RiggingRecord };

interface Before {
  object: Riggable;
  rigging: RiggingRecord | undefined;
  world: Matrix4;
  target: Vector3Tuple;
}

function sceneRoot(object: Object3D): Object3D {
  let root = object;
  while (root.parent) root = root.parent;
  return root;
}

// Attaches objects along a truss at given truss-local points, keeping their orientation
// relative to it; undo puts them back where they stood in the world (whatever parent the
// selection's temporary group has given back to them since), on their earlier truss when they had one.
export class DistributeOnTrussCommand implements UndoableCommand {
  readonly label = 'Distribute on truss';
  private readonly before: Before[];

  constructor(
    objects: Riggable[],
    private readonly truss: Object3D,
    targets: Vector3Tuple[],
    private readonly rigging: TrussRigging,
    private readonly onDirty: () => void
  ) {
    this.before = objects.map((object, i) => {
      object.updateWorldMatrix(true, false);
      return {
        object,
        rigging: object.rigging ? structuredClone(object.rigging) : undefined,
        world: object.matrixWorld.clone(),
        target: [...targets[i]]
      };
    });
  }

  execute(): void {
    for (const { object, target } of this.before) this.rigging.attach(object, this.truss, [...target]);
    this.onDirty();
  }

  undo(): void {
    for (const { object, rigging, world } of this.before) {
      this.rigging.detach(object);
      setWorldPose(object, world);
      if (rigging) this.restoreRigging(object, structuredClone(rigging));
    }
    this.onDirty();
  }

  // Registered again under its truss and re-placed; a truss no longer in the show keeps the record only.
  private restoreRigging(object: Riggable, record: RiggingRecord): void {
    const truss =
      record.trussUuid === this.truss.uuid
        ? this.truss
        : sceneRoot(this.truss).getObjectByProperty('uuid', record.trussUuid);
    if (truss) this.rigging.attach(object, truss, record.localPosition, record.localRotation);
    else object.rigging = record;
  }
}
