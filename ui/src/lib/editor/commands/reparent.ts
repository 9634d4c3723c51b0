import type { Object3D } from 'three';
import type { UndoableCommand } from '../managers/command-history';
import { nameOrType } from './display-name';

// Moves an object under another parent, keeping its place in the world.
export class ReparentCommand implements UndoableCommand {
  readonly label: string;
  private readonly oldParent: Object3D;

  constructor(
    private readonly object: Object3D,
    private readonly newParent: Object3D,
    private readonly onDirty: () => void
  ) {
    this.label = `Move ${nameOrType(object)} to ${nameOrType(newParent)}`;
    this.oldParent = object.parent ?? newParent;
  }

  execute(): void {
    this.newParent.attach(this.object);
    this.onDirty();
  }

  undo(): void {
    this.oldParent.attach(this.object);
    this.onDirty();
  }
}
