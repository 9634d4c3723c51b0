import type { Object3D } from 'three';
import type { OnDirty, UndoableCommand } from './undoable-command';
import { nameOrType } from './display-name';
import { ancestorsFrom, nearestInShow } from './former-place';

// Moves an object under another parent, keeping its place in the world. A parent that has
// left the show meanwhile (its layer was deleted) gives way to the nearest node above it still
// in the show, else to the fallback (the active layer), else the scene.
export class ReparentCommand implements UndoableCommand {
  readonly label: string;
  private readonly oldAncestors: Object3D[];
  private readonly newAncestors: Object3D[];

  constructor(
    private readonly object: Object3D,
    newParent: Object3D,
    private readonly onDirty: OnDirty,
    private readonly fallbackParent: () => Object3D | null = () => null
  ) {
    this.label = `Move ${nameOrType(object)} to ${nameOrType(newParent)}`;
    this.newAncestors = ancestorsFrom(newParent);
    this.oldAncestors = object.parent ? ancestorsFrom(object.parent) : this.newAncestors;
  }

  execute(): void {
    nearestInShow(this.newAncestors, this.fallbackParent).attach(this.object);
    this.onDirty([this.object]);
  }

  undo(): void {
    nearestInShow(this.oldAncestors, this.fallbackParent).attach(this.object);
    this.onDirty([this.object]);
  }
}
