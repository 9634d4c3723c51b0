import type { Object3D } from 'three';
import type { UndoableCommand } from '../managers/command-history';
import { nameOrType } from './display-name';

// Removes objects from the show; undo puts each back as the last child of the parent it had.
// Rigging records stay on the objects, so attached objects come back attached.
export class RemoveObjectsCommand implements UndoableCommand {
  readonly label: string;
  private readonly parents = new Map<string, Object3D>();

  constructor(
    private readonly objects: Object3D[],
    private readonly onDirty: () => void,
    private readonly onRemoved?: (objects: Object3D[]) => void
  ) {
    this.label = objects.length === 1 ? `Remove ${nameOrType(objects[0])}` : `Remove ${objects.length} objects`;
    for (const object of objects) if (object.parent) this.parents.set(object.uuid, object.parent);
  }

  execute(): void {
    for (const object of this.objects) object.removeFromParent();
    this.onRemoved?.([...this.objects]);
    this.onDirty();
  }

  undo(): void {
    for (const object of this.objects) this.parents.get(object.uuid)?.add(object);
    this.onDirty();
  }
}
